#pragma once
// Whether the web view draws the page through OpenGL. Where the only OpenGL
// is Mesa's software rasterizer (no GPU driver: virtual machines, remote
// desktops, servers), the engine's GPU path rasterizes on the CPU through it:
// the web process then holds far more memory, growing all session, and the
// rasterizer is where the web process crashed; drawing without it is no
// slower there (bench/window). So on such a machine the view keeps off the
// GPU path; elsewhere the engine's own choice stands.

#include <webkit2/webkit2.h>

#include <string>

namespace qinghe::shell {

// True when no hardware OpenGL can be had: no DRM render node in
// `dri_folder` that this user may open and no NVIDIA driver's control device
// at `nvidia_control`, or Mesa told to draw in software
// (`always_software` is LIBGL_ALWAYS_SOFTWARE's value, or null). Any thread.
bool only_software_opengl(const std::string& dri_folder, const std::string& nvidia_control,
                          const char* always_software);

// Sets the view's hardware-acceleration policy for this machine. In test
// builds QINGHE_TEST_ACCELERATION ("always" or "never") chooses instead.
// Main thread.
void choose_hardware_acceleration(WebKitSettings* settings);

}  // namespace qinghe::shell
