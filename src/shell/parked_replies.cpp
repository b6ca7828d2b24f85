#include "shell/parked_replies.h"

#include <chrono>
#include <map>
#include <mutex>

#include "util/ids.h"

namespace qinghe::shell {
namespace {

constexpr auto kUnfetchedLifetime = std::chrono::minutes(1);

struct Parked {
  std::string envelope;
  std::chrono::steady_clock::time_point parked_at;
};

struct Store {
  std::mutex mutex;
  std::map<std::string, Parked, std::less<>> replies;
};

Store& store() {
  static Store instance;
  return instance;
}

}  // namespace

std::string park_reply(std::string envelope) {
  std::string id = new_id();
  const auto now = std::chrono::steady_clock::now();
  Store& parked = store();
  std::lock_guard lock(parked.mutex);
  std::erase_if(parked.replies, [&](const auto& entry) { return now - entry.second.parked_at > kUnfetchedLifetime; });
  parked.replies.emplace(id, Parked{std::move(envelope), now});
  return id;
}

std::optional<std::string> take_parked_reply(std::string_view id) {
  Store& parked = store();
  std::lock_guard lock(parked.mutex);
  const auto found = parked.replies.find(id);
  if (found == parked.replies.end()) return std::nullopt;
  std::string envelope = std::move(found->second.envelope);
  parked.replies.erase(found);
  return envelope;
}

std::string parked_note(std::string_view id) { return "{\"parked\":\"" + std::string(id) + "\"}"; }

}  // namespace qinghe::shell
