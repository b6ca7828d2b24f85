/*
 * Turns the primary display's physical size into a logical inner size for the main window, clamped
 * per axis.
 */
#include "app/window_size.h"

#include <algorithm>

namespace qinghe {
namespace {

constexpr double kDisplayMargin = 40;
constexpr LogicalSize kMaximumWindowSize{1440, 900};

double clamp_axis(double display_axis, double cap, double floor) {
  return std::max(std::min(display_axis - kDisplayMargin, cap), floor);
}

}  // namespace

LogicalSize main_window_inner_size(const std::optional<DisplayGeometry>& display) {
  // !(x > 0) also catches NaN. Example: 2880 × 1800 at scale 2 is 1440 × 900; less 40 that is 1400
  // × 860, within both cap and floor.
  if (!display || !(display->scale_factor > 0)) return kFallbackWindowSize;
  const double width = display->physical_width / display->scale_factor;
  const double height = display->physical_height / display->scale_factor;
  return {clamp_axis(width, kMaximumWindowSize.width, kMinimumWindowSize.width),
          clamp_axis(height, kMaximumWindowSize.height, kMinimumWindowSize.height)};
}

}  // namespace qinghe
