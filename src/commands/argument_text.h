#pragma once
// Reading the page's argument text, all of its length. JSON nested deeper than
// kMaxArgumentDepth is refused before it is parsed, so that no later step (the
// parser, copies, serialisation of opaque values) can exhaust the stack on
// hostile input; so is a text with a NUL byte anywhere.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "util/result.h"

namespace qinghe {

inline constexpr int kMaxArgumentDepth = 200;

// The parsed value, or a description of why the text is not acceptable JSON.
Result<nlohmann::json, std::string> parse_argument_text(std::string_view text);

// The deepest nesting of arrays and objects in `text` (strings skipped).
int json_nesting_depth(std::string_view text);

}  // namespace qinghe
