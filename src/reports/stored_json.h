#pragma once
// Stored JSON columns (a deliverable's options and source references) hold
// compact JSON with the keys of every object in ascending byte order.

#include <string>
#include <string_view>

namespace qinghe {

// The stored text read back as one compact JSON value with sorted keys, or
// `unreadable` (for example "{}" or "[]") when the text does not parse.
// Without a copy when the stored text is already in that form (as this
// program stores it): then `stored` itself, otherwise the answer written into
// `buffer` (or `unreadable`, which must outlive the result).
std::string_view stored_json_view(std::string_view stored, std::string_view unreadable, std::string& buffer);

}  // namespace qinghe
