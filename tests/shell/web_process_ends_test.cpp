/*
 * Checks when the page is reloaded after its web process ends. Up to two ends within a minute each
 * reload, a third end within a minute gives up for good, and the reloaded address keeps its path
 * and gains a `?reloaded` mark.
 */
#include "shell/web_process_ends.h"

#include <gtest/gtest.h>

#include <vector>

namespace qinghe::shell {
namespace {

using std::chrono::seconds;

TEST(WebProcessEnds, TheThirdEndWithinAMinuteGivesUpForGood) {
  struct Case {
    const char* what;
    std::vector<int> ends_at;  // seconds
    std::vector<bool> reloads;
  };
  // Ends at 0, 30 and 60 fall in one minute, so the 60th second is still inside. At 0, 50, 61 and
  // 62, the end at 0 has left the minute by 61, but 50, 61 and 62 are three ends within a minute.
  const Case cases[] = {
      {"one end", {0}, {true}},
      {"two ends at once", {0, 1}, {true, true}},
      {"three ends at once", {0, 1, 2}, {true, true, false}},
      {"the third on the minute's last second", {0, 30, 60}, {true, true, false}},
      {"ends spread over more than a minute", {0, 40, 80, 120, 160}, {true, true, true, true, true}},
      {"the oldest end leaves the minute", {0, 50, 61, 62}, {true, true, true, false}},
      {"once given up, always", {0, 1, 2, 1000}, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    WebProcessEnds ends;
    const WebProcessEnds::Clock::time_point start{};
    std::vector<bool> reloads;
    for (int at : c.ends_at) reloads.push_back(ends.reload_after_end(start + seconds(at)));
    EXPECT_EQ(reloads, c.reloads) << c.what;
  }
}

TEST(WebProcessEnds, TheReloadedPageKeepsItsPathAndCarriesTheMark) {
  // An existing query or fragment is replaced by the mark, and marking an address twice gives the
  // same address.
  EXPECT_EQ(reloaded_page_uri("qinghe://app/index.html"), "qinghe://app/index.html?reloaded");
  EXPECT_EQ(reloaded_page_uri("qinghe://app/index.html?reloaded"), "qinghe://app/index.html?reloaded");
  EXPECT_EQ(reloaded_page_uri("qinghe://app/index.html#top"), "qinghe://app/index.html?reloaded");
}

}  // namespace
}  // namespace qinghe::shell
