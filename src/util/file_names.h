#pragma once
#include <string>
#include <string_view>

namespace qinghe {

// The one sanitiser for archived and exported file names. Keeps the last "/"
// component, replaces control characters and "*/:<>?\| with "_", trims white
// space and dots at both ends, cuts names over 80 characters to 60 characters
// of their stem plus the whole extension, and finally keeps the name within
// 200 bytes of UTF-8 (stem cut by whole characters) so that prefixes added by
// the archive and the export counter still fit a 255-byte file-system limit.
// Never empty: "附件" when nothing usable is left.
std::string safe_file_name(std::string_view text);

// safe_file_name without its length limits: the same last component,
// replacements, trimming and fallback, for a caller that shortens the name
// itself.
std::string clean_file_name(std::string_view text);

// The final component of a "/"-separated path: trailing slashes ignored, "."
// components skipped; empty when there is none or it is "..".
std::string_view final_path_component(std::string_view text);

}  // namespace qinghe
