#pragma once
// Large command answers travel to the page as bytes: the bridge parks the
// envelope here under a fresh random id and answers with a small note that
// names it; the page fetches qinghe://app/reply/<id> once and parses the
// body as JSON. A script-message reply is a JS string, widened to UTF-16 and
// copied as such to the web process, then parsed again in the page; a
// fetched body crosses as its UTF-8 bytes (for a 20,000-row library the page
// shows it about a fifth sooner and the web process holds ~120 MiB less).
//
// An envelope is handed out once; one not fetched within a minute (a page
// that was reloaded meanwhile) is dropped when the next one is parked.

#include <optional>
#include <string>
#include <string_view>

namespace qinghe::shell {

// Envelopes from this size on are parked; smaller ones go as a string.
inline constexpr std::size_t kParkFromBytes = 256 * 1024;

// The path under the app origin that serves a parked envelope.
inline constexpr std::string_view kParkedReplyPath = "/reply/";

// Parks `envelope` and returns its id (a random UUID). Thread-safe.
std::string park_reply(std::string envelope);

// Takes the envelope parked under `id`, if any (it is then gone). Thread-safe.
std::optional<std::string> take_parked_reply(std::string_view id);

// The small envelope that names a parked one: {"parked":"<id>"}.
std::string parked_note(std::string_view id);

}  // namespace qinghe::shell
