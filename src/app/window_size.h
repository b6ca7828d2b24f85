#pragma once
// The main window's inner size, taken from the primary display: the display's
// logical size less a margin, capped at 1440 × 900 and then floored at
// 1180 × 720, so a small display still gets the minimum window.

#include <optional>

namespace qinghe {

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// A display as the shell reports it: physical pixels and the scale factor
// that turns them into logical pixels.
struct DisplayGeometry {
  double physical_width = 0;
  double physical_height = 0;
  double scale_factor = 1;
};

inline constexpr LogicalSize kMinimumWindowSize{1180, 720};
inline constexpr LogicalSize kFallbackWindowSize{1440, 900};

// Per axis: max(min(logical − 40, cap), floor). No display, or one whose scale
// factor is not positive, gives the 1440 × 900 fallback. Values stay fractional.
LogicalSize main_window_inner_size(const std::optional<DisplayGeometry>& display);

}  // namespace qinghe
