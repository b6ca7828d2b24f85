#pragma once
// Large command answers travel to the page as bytes: the bridge parks the
// envelope here under a fresh random id and answers with a small note that
// names it; the page fetches qinghe://app/reply/<id> once and parses the
// body as JSON. A script-message reply is a JS string, widened to UTF-16 and
// copied as such to the web process, then parsed again in the page; a
// fetched body crosses as its UTF-8 bytes (for a 20,000-row library the page
// shows it about a fifth sooner and the web process holds ~120 MiB less).
//
// An envelope is handed out once. Envelopes the page never fetches (a page
// reloaded while they were on their way) do not pile up: one parked longer
// than a minute is dropped, and whenever the envelopes parked together hold
// more than 64 MiB the oldest are dropped until they fit (the newest is kept
// whatever its size). Both bounds are applied on every park and every take.
// A page that fetches a dropped envelope gets 404 and shows that the answer
// could not be read.
//
// Every function here may be called from any thread.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/mutex.h"

namespace qinghe::shell {

// Envelopes from this size on are parked; smaller ones go as a string.
inline constexpr std::size_t kParkFromBytes = 256 * 1024;

// The bounds of the program's store.
inline constexpr std::size_t kParkedBytesLimit = 64 * 1024 * 1024;
inline constexpr std::chrono::steady_clock::duration kUnfetchedLifetime = std::chrono::minutes(1);

// The path under the app origin that serves a parked envelope.
inline constexpr std::string_view kParkedReplyPath = "/reply/";

class ParkedReplies {
 public:
  using Clock = std::chrono::steady_clock;

  ParkedReplies(std::size_t bytes_limit, Clock::duration lifetime) : bytes_limit_(bytes_limit), lifetime_(lifetime) {}
  ParkedReplies(const ParkedReplies&) = delete;
  ParkedReplies& operator=(const ParkedReplies&) = delete;

  // Parks `envelope` and returns its id (a random UUID).
  std::string park(std::string envelope, Clock::time_point now);
  // Takes the envelope parked under `id`, if any (it is then gone).
  std::optional<std::string> take(std::string_view id, Clock::time_point now);
  // The bytes of the envelopes parked now.
  std::size_t parked_bytes() const;

 private:
  struct Parked {
    std::string id;
    std::string envelope;
    Clock::time_point parked_at;
  };

  // Drops what has waited too long, then the oldest while over the limit.
  void sweep(Clock::time_point now) QINGHE_REQUIRES(mutex_);

  const std::size_t bytes_limit_;
  const Clock::duration lifetime_;
  mutable Mutex mutex_;
  std::deque<Parked> parked_ QINGHE_GUARDED_BY(mutex_);  // oldest first
  std::size_t bytes_ QINGHE_GUARDED_BY(mutex_) = 0;
};

// The program's store, with the bounds above, on the steady clock.
std::string park_reply(std::string envelope);
std::optional<std::string> take_parked_reply(std::string_view id);

// The small envelope that names a parked one: {"parked":"<id>"}.
std::string parked_note(std::string_view id);

}  // namespace qinghe::shell
