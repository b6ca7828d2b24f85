#pragma once
// The application icon stored in the executable: the PNGs rendered at build
// time from packaging/cn.qinghe.casebook.svg, the same images the installed
// icon theme holds, so the window shows the desktop entry's icon even when
// the program runs from the build tree.

#include <span>

namespace qinghe::shell {

struct IconImage {
  int size;  // width and height in pixels
  std::span<const unsigned char> png;
};

// The generated table, smallest first. Any thread.
std::span<const IconImage> application_icon_images();

// Makes the stored icon the default icon of every window the program opens.
// Main thread.
void use_application_icon_for_windows();

}  // namespace qinghe::shell
