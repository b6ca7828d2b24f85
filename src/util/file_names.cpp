/*
 * Cleans names in two stages: clean_file_name fixes the content (last path component, forbidden
 * characters, trimming of the ends, fallback), and safe_file_name then applies a character limit
 * and a byte limit to that result. Characters are counted as code points through next_code_point,
 * and every cut falls on a character boundary, so no UTF-8 sequence is split. The extension is
 * kept whole whenever the byte budget leaves room for it.
 */
#include "util/file_names.h"

#include <vector>

#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::string_view kFallbackName = "附件";
constexpr std::size_t kMaxCharacters = 80;
constexpr std::size_t kKeptStemCharacters = 60;
constexpr std::size_t kMaxBytes = 200;

bool is_forbidden(char32_t c) {
  // C0 controls, DEL and the C1 range 0x80–0x9F, then the listed punctuation.
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|': return true;
    default: return false;
  }
}

std::string_view strip_dots(std::string_view s) {
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return s;
}

// Byte offsets of every character start, plus the end.
std::vector<std::size_t> character_offsets(std::string_view s) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < s.size();) {
    offsets.push_back(i);
    next_code_point(s, i);
  }
  // The final offset, equal to the size, lets prefix_within_bytes keep a string that fits
  // entirely.
  offsets.push_back(s.size());
  return offsets;
}

// The first `count` characters of `s` (all when it has fewer).
std::string_view first_characters(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < s.size(); ++n) next_code_point(s, i);
  return s.substr(0, i);
}

// The longest prefix of `s`, in whole characters, of at most `bytes` bytes.
std::string_view prefix_within_bytes(std::string_view s, std::size_t bytes) {
  std::size_t end = 0;
  for (const std::size_t offset : character_offsets(s)) {
    // For three 3-byte characters and a budget of 7 bytes, the offsets 0, 3, 6, 9 leave end at 6.
    if (offset > bytes) break;
    end = offset;
  }
  return s.substr(0, end);
}

struct SplitName {
  std::string_view stem;
  std::string_view extension;  // without the dot
  bool has_dot = false;
};

// The extension is the text after the last "."; a name whose only dot is its
// first character has none.
SplitName split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // ".bashrc" has no extension and "a.tar.gz" splits into "a.tar" and "gz"; "a." gives an empty
  // extension, which join then drops.
  if (dot == std::string_view::npos || dot == 0) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

std::string join(std::string_view stem, const SplitName& split) {
  std::string out(stem);
  if (!split.extension.empty()) {
    out.push_back('.');
    out.append(split.extension);
  }
  return out;
}

}  // namespace

// Keeps the last piece that is neither empty nor ".": "a/b/./" gives "b", and "a/.." gives empty
// rather than "..". Backslashes are not separators.
std::string_view final_path_component(std::string_view text) {
  std::string_view last;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t slash = text.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
    const std::string_view component = text.substr(i, end - i);
    if (!component.empty() && component != ".") last = component;
    i = end + 1;
  }
  return last == ".." ? std::string_view{} : last;
}

std::string clean_file_name(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  const std::string_view component = final_path_component(valid);
  const std::string_view working = component.empty() ? kFallbackName : component;

  std::string replaced;
  replaced.reserve(working.size());
  for (std::size_t i = 0; i < working.size();) {
    const std::size_t start = i;
    const char32_t c = next_code_point(working, i);
    // Each forbidden code point becomes one underscore; allowed characters are copied as their
    // original bytes.
    if (is_forbidden(c)) {
      replaced.push_back('_');
    } else {
      replaced.append(working.substr(start, i - start));
    }
  }

  // Trim, strip dots, trim again: ". a ." loses its outer spaces, then its dots, then the spaces
  // the dots had hidden, leaving "a".
  const std::string_view name = trim_view(strip_dots(trim_view(replaced)));
  if (name.empty() || name == "." || name == "..") return std::string(kFallbackName);
  return std::string(name);
}

std::string safe_file_name(std::string_view text) {
  std::string result = clean_file_name(text);
  // Over 80 code points, the stem keeps 60 and the extension is appended whole, e.g. a
  // 100-character stem plus ".pdf" becomes 60 characters plus ".pdf".
  if (count_code_points(result) > kMaxCharacters) {
    const SplitName split = split_extension(result);
    result = join(first_characters(split.stem, kKeptStemCharacters), split);  // built before it is assigned
  }
  if (result.size() <= kMaxBytes) return result;

  // Cut the stem by whole characters; the extension stays whole when it can.
  const SplitName split = split_extension(result);
  // The extension's bytes plus its dot; when these fill the whole budget, the stem cut is skipped.
  const std::size_t extension_bytes = split.extension.empty() ? 0 : split.extension.size() + 1;
  if (extension_bytes < kMaxBytes) {
    const std::string_view stem = prefix_within_bytes(split.stem, kMaxBytes - extension_bytes);
    // A stem cut down to nothing or to white space would leave only ".ext", so the whole name is
    // cut instead.
    if (!trim_view(stem).empty()) return join(stem, split);
  }
  // The last resort takes the first 200 bytes of the whole name, by characters, and may cut into
  // the extension.
  const std::string_view whole = prefix_within_bytes(result, kMaxBytes);
  return whole.empty() ? std::string(kFallbackName) : std::string(whole);
}

}  // namespace qinghe
