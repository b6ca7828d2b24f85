/*
 * Decodes and checks UTF-8 with decode_utf8 at the centre: utf8_sequence_length, next_code_point,
 * the validity checks and the trims all read sequences through it. Trimming steps forward by
 * decoding one sequence at a time and backward by finding the lead byte before a given end, so it
 * removes only whole, valid White_Space sequences. Repair and counting treat each byte that starts
 * no valid sequence as one U+FFFD.
 */
#include "util/text.h"

#include <charconv>

namespace qinghe {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Lead bytes 80–C1 and F5–FF match no branch and are invalid alone; E0 80 likewise fails the
// narrowed second-byte range and yields length 1.
Utf8Unit decode_utf8(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  if (lead < 0x80) return {lead, 1, true};
  constexpr Utf8Unit kInvalidByte{0xFFFD, 1, false};
  // The sequence's length, the bits the lead byte carries, and the range of the
  // second byte (narrower after E0, ED, F0 and F4: no overlong forms, no
  // surrogates, nothing above U+10FFFF).
  std::size_t length;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kInvalidByte;
  }
  if (i + 1 >= s.size() || b(i + 1) < low || b(i + 1) > high) return kInvalidByte;
  c = (c << 6) | (b(i + 1) & 0x3F);
  for (std::size_t used = 2; used < length; ++used) {
    // The returned length counts the lead byte and the continuation bytes already accepted: E2 82
    // 41 gives U+FFFD with length 2.
    if (i + used >= s.size() || (b(i + used) & 0xC0) != 0x80) return {0xFFFD, used, false};
    c = (c << 6) | (b(i + used) & 0x3F);
  }
  return {c, length, true};
}

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const Utf8Unit unit = decode_utf8(s, i);
  return unit.valid ? unit.length : 0;
}

namespace {

// The code point that ends at `end` (exclusive) when it is white space, else 0 bytes.
std::size_t trailing_white_space_length(std::string_view s, std::size_t end) {
  // Walk back over continuation bytes to the lead byte (at most 3 of them).
  std::size_t start = end;
  // Example: U+3000 is E3 80 80; from end 3 the walk passes two continuation bytes and stops on E3
  // at 0. After four continuation bytes it stops on the fourth, and the decode below is invalid.
  for (int k = 0; k < 4 && start > 0; ++k) {
    --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
  }
  const Utf8Unit unit = decode_utf8(s, start);
  // The decoded length must reach exactly to `end`; otherwise the bytes before `end` are a broken
  // or longer sequence and nothing is trimmed.
  return unit.valid && unit.length == end - start && is_unicode_white_space(unit.code_point) ? unit.length : 0;
}

}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& i) {
  const Utf8Unit unit = decode_utf8(s, i);
  i += unit.valid ? unit.length : 1;
  return unit.code_point;
}

std::string_view trim_view(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    const std::size_t length = utf8_sequence_length(text, begin);
    if (length == 0 || !is_unicode_white_space(next_code_point(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  // Stopping at `begin` keeps the two passes from overlapping: text that is all white space
  // becomes an empty view at its end.
  while (end > begin) {
    const std::size_t length = trailing_white_space_length(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

std::string_view trim_end_view(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t length = trailing_white_space_length(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(0, end);
}

std::string format_text(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto arg = args.begin();
  std::size_t i = 0;
  while (i < pattern.size()) {
    // A "{}" with no argument left is copied as it is, and arguments beyond the last "{}" are
    // dropped; at the final byte compare sees one character and does not match.
    if (pattern.compare(i, 2, "{}") == 0 && arg != args.end()) {
      out.append(*arg++);
      i += 2;
    } else {
      out.push_back(pattern[i++]);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, i);
    // Each byte that starts no valid sequence gets its own EF BF BD, so E2 82 41 becomes two
    // U+FFFD and then A.
    if (length == 0) {
      out.append("\xEF\xBF\xBD");
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Example: U+00E9 gives C0|3 = C3 and 80|29 = A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  // Invalid bytes count one each, since next_code_point steps over them singly.
  for (std::size_t i = 0; i < text.size(); ++count) next_code_point(text, i);
  return count;
}

std::string decimal_text(std::int64_t value) {
  // 24 bytes hold the longest int64 text, 20 characters for the minimum with its minus sign.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace qinghe
