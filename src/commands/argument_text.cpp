#include "commands/argument_text.h"

#include <nlohmann/json.hpp>

#include "util/text.h"

namespace qinghe {

int json_nesting_depth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

Result<nlohmann::json, std::string> parse_argument_text(std::string_view text) {
  // The reader takes a NUL byte for the end of the input and would ignore
  // whatever follows it; JSON has no place for one (inside a string it must
  // be written \u0000), so the whole text is refused.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return std::unexpected(
        format_text("JSON 文本的第 {} 个字节是 NUL 字符", {decimal_text(static_cast<std::int64_t>(nul) + 1)}));
  if (json_nesting_depth(text) > kMaxArgumentDepth)
    return std::unexpected(format_text("JSON 嵌套超过 {} 层", {decimal_text(kMaxArgumentDepth)}));
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace qinghe
