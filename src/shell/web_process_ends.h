#pragma once
// What the window does when its page's web process ends without being asked
// to: it loads the page again, unless the process keeps ending. Three ends
// within a minute mean a fourth load would most likely end the same way (an
// engine that crashes as it draws), so the third one gives up. Pure: any
// thread; the caller keeps one per window.

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace qinghe::shell {

class WebProcessEnds {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kEndsToGiveUp = 3;
  static constexpr Clock::duration kWithin = std::chrono::minutes(1);

  // Counts an end at `now`: true when the page is to be loaded again, false
  // when this end is the third within a minute (and so is every later one).
  bool reload_after_end(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;
  bool given_up_ = false;
};

// The page loaded again after an end: `page_uri` marked in its query, so the
// page tells the user that the view was reloaded and an open dialog's input
// is lost. The mark changes nothing else: the scheme serves the page by its
// path alone.
std::string reloaded_page_uri(std::string_view page_uri);

}  // namespace qinghe::shell
