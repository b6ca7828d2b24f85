/*
 * Implements the two shared input checks; each failure is a Validation error that names the field
 * by its label.
 */
#include "util/checks.h"

#include "util/text.h"

namespace qinghe {

// A value made only of white space counts as empty, and only the trimmed copy is returned.
Result<std::string> required_text(std::string_view label, std::string_view value) {
  const std::string_view trimmed = trim_view(value);
  if (trimmed.empty()) return AppError::validation(format_text("{}不能为空", {label}));
  return std::string(trimmed);
}

Status check_allowed(std::string_view label, std::string_view value, std::span<const std::string_view> allowed) {
  for (const std::string_view entry : allowed)
    if (entry == value) return {};
  return AppError::validation(format_text("{}不在允许范围内：{}", {label, value}));
}

}  // namespace qinghe
