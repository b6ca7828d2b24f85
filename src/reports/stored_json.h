#pragma once
// Stored JSON columns (a deliverable's options and source references) hold
// compact JSON with the keys of every object in ascending byte order.

#include <string>
#include <string_view>

namespace qinghe {

// The stored text read back as one compact JSON value with sorted keys, or
// `unreadable` (for example "{}" or "[]") when the text does not parse.
std::string read_stored_json(std::string_view stored, std::string_view unreadable);

}  // namespace qinghe
