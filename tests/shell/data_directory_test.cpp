/*
 * Checks that the user data folder is XDG_DATA_HOME when that is an absolute path and HOME plus
 * .local/share otherwise. No folder is given when HOME is unset, empty or relative.
 */
#include "shell/data_directory.h"

#include <gtest/gtest.h>

namespace qinghe::shell {
namespace {

TEST(UserDataDirectory, FollowsTheXdgRules) {
  struct Case {
    const char* xdg_data_home;
    const char* home;
    std::optional<std::string> expected;
  };
  // A trailing slash on HOME does not double: "/home/u/" gives "/home/u/.local/share".
  const Case cases[] = {
      {"/data/xdg", "/home/u", "/data/xdg"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"", "/home/u/", "/home/u/.local/share"},
      {"relative/xdg", "/home/u", "/home/u/.local/share"},  // a relative XDG_DATA_HOME is ignored
      {nullptr, "relative", std::nullopt},
      {nullptr, "", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(user_data_directory(c.xdg_data_home, c.home), c.expected)
        << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

}  // namespace
}  // namespace qinghe::shell
