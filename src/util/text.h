#pragma once
// Text helpers shared by every subsystem: Unicode trimming, "{}" message
// templates, and UTF-8 checks and conversions.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qinghe {

// Characters with the Unicode White_Space property: U+0009–U+000D, space,
// U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t code_point);

// Removes leading and trailing White_Space characters; inner ones stay.
// Bytes that are not valid UTF-8 are never removed.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);
// Removes trailing White_Space characters only.
std::string_view trim_end_view(std::string_view text);

// Fills each "{}" of `pattern` with the next argument, in order.
std::string format_text(std::string_view pattern, std::initializer_list<std::string_view> args);

// What starts at `text[i]` (i < text.size()): a well-formed UTF-8 sequence,
// with its scalar value and length, or bytes that are not one. For those,
// `code_point` is U+FFFD and `length` counts the lead byte plus the bytes after
// it that could still have continued a sequence (at least 1): the span one
// replacement character stands for when a decoder replaces maximal subparts.
struct Utf8Unit {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Utf8Unit decode_utf8(std::string_view text, std::size_t i);

bool is_valid_utf8(std::string_view text);
// Length of the well-formed UTF-8 sequence starting at `text[i]`, or 0 when
// the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);
// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Decodes the scalar value at `text[i]` and advances `i`; an invalid byte
// decodes as U+FFFD and advances by one.
char32_t next_code_point(std::string_view text, std::size_t& i);
void append_utf8(std::string& out, char32_t code_point);
std::size_t count_code_points(std::string_view text);

// The decimal digits of `value`, with a leading "-" when negative.
std::string decimal_text(std::int64_t value);

}  // namespace qinghe
