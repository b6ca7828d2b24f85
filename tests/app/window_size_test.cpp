/*
 * Checks the main window's inner size against a table of display geometries, each given as
 * physical width, height and scale. Every row fits one rule per axis: take the physical size over
 * the scale, subtract 40, cap it at 1440 × 900, then raise it to at least 1180 × 720. A missing
 * display, or a scale of 0 or NaN, gives the cap.
 */
#include "app/window_size.h"

#include <gtest/gtest.h>

#include <limits>

namespace qinghe {
namespace {

TEST(MainWindowSize, CapThenFloorPerAxisInLogicalPixels) {
  struct Case {
    std::optional<DisplayGeometry> display;
    LogicalSize expected;
  };
  // Worked row: 1900 / 1.5 = 1266⅔, and less 40 that is 1226⅔, which stays unrounded. For height,
  // 1155 / 1.5 = 770, and less 40 that is 730.
  const Case cases[] = {
      {DisplayGeometry{2560, 1600, 2}, {1240, 760}},  // 1280 × 800 logical
      {DisplayGeometry{1280, 720, 1}, {1240, 720}},   // height floored
      {DisplayGeometry{3840, 2160, 1}, {1440, 900}},  // capped
      {DisplayGeometry{1024, 600, 1}, {1180, 720}},   // smaller than the minimum
      {DisplayGeometry{2880, 1800, 1.5}, {1440, 900}},
      {DisplayGeometry{1900, 1155, 1.5}, {1226 + 2.0 / 3.0, 730}},  // fractions stay
      {std::nullopt, {1440, 900}},
      {DisplayGeometry{1920, 1080, 0}, {1440, 900}},  // a failed query
      {DisplayGeometry{1920, 1080, std::numeric_limits<double>::quiet_NaN()}, {1440, 900}},
  };
  for (const auto& c : cases) {
    const LogicalSize size = main_window_inner_size(c.display);
    EXPECT_DOUBLE_EQ(size.width, c.expected.width);
    EXPECT_DOUBLE_EQ(size.height, c.expected.height);
  }
}

}  // namespace
}  // namespace qinghe
