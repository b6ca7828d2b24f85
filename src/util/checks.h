#pragma once
// The two input checks every command body shares, with the standard messages.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qinghe {

// The trimmed value, or Validation "{label}不能为空" when nothing is left.
Result<std::string> required_text(std::string_view label, std::string_view value);

// Validation "{label}不在允许范围内：{value}" unless `value` equals an entry
// byte for byte (no trimming, no case folding).
Status check_allowed(std::string_view label, std::string_view value, std::span<const std::string_view> allowed);

}  // namespace qinghe
