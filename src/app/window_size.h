#pragma once
// The main window's inner size, taken from the primary display: the display's
// logical size less a margin, capped at 1440 × 900 and then floored at
// 1180 × 720, so a small display still gets the minimum window.

#include <optional>

#include "shell/app_handle.h"

namespace qinghe {

inline constexpr LogicalSize kMinimumWindowSize{1180, 720};
inline constexpr LogicalSize kFallbackWindowSize{1440, 900};

// Per axis: max(min(logical − 40, cap), floor). No display, or one whose scale
// factor is not positive, gives the 1440 × 900 fallback. Values stay fractional.
LogicalSize main_window_inner_size(const std::optional<DisplayGeometry>& display);

}  // namespace qinghe
