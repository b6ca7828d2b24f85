#pragma once
// What the archive derives from a file's name alone: its extension, its media
// kind (one of MEDIA_KINDS) and its media type. Only the last path component
// counts; the comparison is ASCII case-insensitive.

#include <optional>
#include <string>
#include <string_view>

namespace qinghe {

inline constexpr std::string_view kMediaKinds[] = {"image", "pdf", "document", "text", "mail", "other"};

// The name used for a picked path: its last component, or "附件" when it has
// none (empty, only slashes, ending in "..") or that component is not valid UTF-8.
std::string picked_file_name(std::string_view path);

// The text after the last "." of the last component, ASCII lower-cased; none
// when there is no dot, the only dot leads the name, there is no last
// component, or the extension is not valid UTF-8. "a." has the empty extension.
std::optional<std::string> file_extension(std::string_view path);

std::string_view media_kind_of(std::string_view path);
std::string_view media_type_of(std::string_view path);

}  // namespace qinghe
