/*
 * Decides whether the web view keeps off the GPU path. choose_hardware_acceleration asks
 * only_software_opengl about /dev/dri, /dev/nvidiactl and LIBGL_ALWAYS_SOFTWARE. It sets the
 * policy to never only when that check answers true; otherwise it sets nothing. In test builds an
 * environment value may choose either policy first.
 */
#include "shell/hardware_acceleration.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "shell/test_trace.h"

namespace qinghe::shell {
namespace {

// Mesa reads the variable as a boolean; these are its true spellings.
bool mesa_true(const char* value) {
  if (value == nullptr) return false;
  const std::string_view text(value);
  // The match is exact and case-sensitive, so "TRUE" or "on" count as false here.
  return text == "1" || text == "true" || text == "yes" || text == "y";
}

bool openable_render_node(const std::string& dri_folder) {
  std::error_code error;
  // A folder that is missing or unreadable sets `error`, which ends the loop with false; so does
  // an error part way through the listing.
  for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // A render node counts only if this user may both read and write it; one that exists but
    // cannot be opened does not.
    if (entry->path().filename().string().starts_with("renderD") && access(entry->path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace

bool only_software_opengl(const std::string& dri_folder, const std::string& nvidia_control,
                          const char* always_software) {
  if (mesa_true(always_software)) return true;
  return !openable_render_node(dri_folder) && access(nvidia_control.c_str(), F_OK) != 0;
}

void choose_hardware_acceleration(WebKitSettings* settings) {
#if QINGHE_AUTOMATION
  if (const char* chosen = std::getenv("QINGHE_TEST_ACCELERATION")) {
    const std::string_view policy(chosen);
    // Any other value falls through to the machine check below.
    if (policy == "always" || policy == "never") {
      const auto never = policy == "never";
      webkit_settings_set_hardware_acceleration_policy(settings, never ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                                       : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
      test_trace("hardware acceleration: {} (chosen by the test)", {policy});
      return;
    }
  }
#endif
  if (only_software_opengl("/dev/dri", "/dev/nvidiactl", std::getenv("LIBGL_ALWAYS_SOFTWARE"))) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    test_trace("hardware acceleration: never (only software OpenGL)");
  }
}

}  // namespace qinghe::shell
