# Build-time step, run with `cmake -P`: writes the C++ table of the application
# icon's PNGs (src/shell/application_icon.h) from the rendered images.
#   -DPNG_DIR=folder holding <size>.png  -DSIZES=48,128,256  -DOUTPUT=file.cpp
string(REPLACE "," ";" SIZES "${SIZES}")
set(arrays "")
set(entries "")
foreach(size IN LISTS SIZES)
  file(READ "${PNG_DIR}/${size}.png" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "constexpr unsigned char kIcon${size}[] = {\n    ${bytes}};\n\n")
  string(APPEND entries "    {${size}, kIcon${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the rendered icon images; do not edit.
#include \"shell/application_icon.h\"

namespace qinghe::shell {
namespace {

${arrays}constexpr IconImage kImages[] = {
${entries}};

}  // namespace

std::span<const IconImage> application_icon_images() { return kImages; }

}  // namespace qinghe::shell
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
