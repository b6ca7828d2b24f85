/*
 * Keeps large reply envelopes in a mutex-guarded deque, oldest first, with a running byte total.
 * park appends under a fresh id and take removes by id, and each also sweeps, so the age and size
 * bounds are applied on every call. The free functions use one program-wide store that is built on
 * first use and read on the steady clock.
 */
#include "shell/parked_replies.h"

#include <algorithm>

#include "util/ids.h"

namespace qinghe::shell {
namespace {

ParkedReplies& program_store() {
  static ParkedReplies store(kParkedBytesLimit, kUnfetchedLifetime);
  return store;
}

}  // namespace

// The new envelope is counted and pushed before the sweep. Being newest and zero seconds old, it
// is never dropped itself, though older ones may be dropped to make room for it.
std::string ParkedReplies::park(std::string envelope, Clock::time_point now) {
  std::string id = new_id();
  MutexLock lock(mutex_);
  bytes_ += envelope.size();
  parked_.push_back(Parked{id, std::move(envelope), now});
  sweep(now);
  return id;
}

std::optional<std::string> ParkedReplies::take(std::string_view id, Clock::time_point now) {
  MutexLock lock(mutex_);
  // The sweep runs before the search, so an envelope past its lifetime gives nullopt even though
  // it was still in the deque.
  sweep(now);
  const auto found = std::ranges::find(parked_, id, &Parked::id);
  if (found == parked_.end()) return std::nullopt;
  std::string envelope = std::move(found->envelope);
  bytes_ -= envelope.size();
  parked_.erase(found);
  return envelope;
}

std::size_t ParkedReplies::parked_bytes() const {
  MutexLock lock(mutex_);
  return bytes_;
}

void ParkedReplies::sweep(Clock::time_point now) {
  // The size > 1 test keeps the newest envelope whatever its size: a lone 80 MiB envelope under a
  // 64 MiB limit stays until it ages out.
  while (!parked_.empty() &&
         (now - parked_.front().parked_at > lifetime_ || (bytes_ > bytes_limit_ && parked_.size() > 1))) {
    bytes_ -= parked_.front().envelope.size();
    parked_.pop_front();
  }
}

std::string park_reply(std::string envelope) {
  return program_store().park(std::move(envelope), ParkedReplies::Clock::now());
}

std::optional<std::string> take_parked_reply(std::string_view id) {
  return program_store().take(id, ParkedReplies::Clock::now());
}

std::string parked_note(std::string_view id) { return "{\"parked\":\"" + std::string(id) + "\"}"; }

}  // namespace qinghe::shell
