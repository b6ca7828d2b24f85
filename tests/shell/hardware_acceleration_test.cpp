#include "shell/hardware_acceleration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qinghe::shell {
namespace {

// Runs as root in CI, so a device node's permissions cannot be taken away
// here: an existing node always counts as one this user may open.
TEST(HardwareAcceleration, OnlySoftwareOpenGLWithoutARenderNodeOrNvidiasDriverOrWhenMesaIsToldSo) {
  struct Case {
    const char* what;
    std::vector<std::string> dri;  // files in the DRI folder; empty: no folder at all
    bool nvidia;
    const char* always_software;
    bool only_software;
  };
  const Case cases[] = {
      {"no DRI folder", {}, false, nullptr, true},
      {"a display node without a render node", {"card0"}, false, nullptr, true},
      {"a render node", {"card0", "renderD128"}, false, nullptr, false},
      {"NVIDIA's own driver", {}, true, nullptr, false},
      {"a render node, Mesa told to draw in software", {"renderD128"}, false, "1", true},
      {"Mesa told so in words", {"renderD128"}, false, "true", true},
      {"Mesa told not to", {"renderD128"}, false, "0", false},
      {"an unreadable setting", {"renderD128"}, false, "perhaps", false},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string dri = dir.join("dri");
    if (!c.dri.empty()) std::filesystem::create_directory(dri);
    for (const std::string& name : c.dri) testing::write_file(dri + "/" + name, "");
    const std::string nvidia = dir.join("nvidiactl");
    if (c.nvidia) testing::write_file(nvidia, "");
    EXPECT_EQ(only_software_opengl(dri, nvidia, c.always_software), c.only_software) << c.what;
  }
}

}  // namespace
}  // namespace qinghe::shell
