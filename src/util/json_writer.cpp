#include "util/json_writer.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "util/text.h"

namespace qinghe {
namespace {

constexpr char kHex[] = "0123456789abcdef";

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether the eight bytes of `block` are all printable ASCII other than '"'
// and '\\': bytes a JSON string takes as they are. Each test sets the high bit
// of a byte it finds (exactly when one exists), so one mask decides.
bool plain_ascii_block(std::uint64_t block) {
  const std::uint64_t below_space = (block - kEveryByte * 0x20) & ~block;
  const std::uint64_t quote = block ^ (kEveryByte * '"');
  const std::uint64_t backslash = block ^ (kEveryByte * '\\');
  const std::uint64_t has_quote = (quote - kEveryByte) & ~quote;
  const std::uint64_t has_backslash = (backslash - kEveryByte) & ~backslash;
  return ((block | below_space | has_quote | has_backslash) & kHighBits) == 0;
}

// The end of the run of bytes from `i` on that are written as they stand:
// printable ASCII other than '"' and '\\', and valid UTF-8 sequences. ASCII
// is taken eight bytes at a time; a multi-byte sequence one at a time.
std::size_t plain_run_end(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const std::size_t size = s.size();
  while (i < size) {
    const unsigned char c = byte(i);
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return i;
      ++i;
      for (std::uint64_t block; i + 8 <= size; i += 8) {
        std::memcpy(&block, s.data() + i, 8);
        if (!plain_ascii_block(block)) break;
      }
    } else if (c >= 0xE1 && c <= 0xEF && c != 0xED && i + 2 < size && (byte(i + 1) & 0xC0) == 0x80 &&
               (byte(i + 2) & 0xC0) == 0x80) {
      i += 3;  // the common case of CJK text: a three-byte sequence without range limits
    } else {
      const std::size_t length = utf8_sequence_length(s, i);
      if (length == 0) return i;
      i += length;
    }
  }
  return i;
}

// Appends the escape of the one byte at `i`, which plain_run_end stopped at,
// and answers where the text goes on.
std::size_t append_escape(std::string& out, std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c >= 0x80) {
    // One U+FFFD for the bytes that could still have begun a sequence, the way
    // nlohmann's replacing error handler consumes them.
    out.append("\xEF\xBF\xBD");
    return i + decode_utf8(text, i).length;
  }
  switch (c) {
    case '"': out.append("\\\""); break;
    case '\\': out.append("\\\\"); break;
    case '\b': out.append("\\b"); break;
    case '\f': out.append("\\f"); break;
    case '\n': out.append("\\n"); break;
    case '\r': out.append("\\r"); break;
    case '\t': out.append("\\t"); break;
    default:
      out.append("\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
  }
  return i + 1;
}

}  // namespace

// List replies carry many texts that need no escape at all (ids, times, most
// prose): those are found eight bytes at a time and copied whole, quotes
// included, in one write.
void append_json_string(std::string& out, std::string_view text) {
  std::size_t i = plain_run_end(text, 0);
  if (i == text.size()) {
    const std::size_t at = out.size();
    const std::size_t end = at + text.size() + 2;
    // The length is counted here: g++ 12's library hands the operation the
    // grown capacity, not the size asked for.
    out.resize_and_overwrite(end, [&](char* buffer, std::size_t) {
      buffer[at] = '"';
      if (!text.empty()) std::memcpy(buffer + at + 1, text.data(), text.size());
      buffer[end - 1] = '"';
      return end;
    });
    return;
  }
  out.push_back('"');
  std::size_t run = 0;  // start of the plain bytes not copied yet
  for (;;) {
    out.append(text.data() + run, i - run);
    if (i == text.size()) break;
    run = append_escape(out, text, i);
    i = plain_run_end(text, run);
  }
  out.push_back('"');
}

bool JsonWriter::comma_before_value() {
  if (after_key_) {
    after_key_ = false;
    return false;
  }
  if (depth_ == 0) return false;
  const bool comma = needs_comma_;
  needs_comma_ = true;
  return comma;
}

void JsonWriter::before_value() {
  if (comma_before_value()) out_.push_back(',');
}

JsonWriter& JsonWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  ++depth_;
  needs_comma_ = false;
  return *this;
}

// A container just closed is a value of the one around it, so whatever comes
// next there needs a comma.
JsonWriter& JsonWriter::close(char bracket) {
  out_.push_back(bracket);
  --depth_;
  needs_comma_ = true;
  return *this;
}

// The comma, the quoted key and the colon in one write: objects of list
// replies repeat the same few keys on every row.
JsonWriter& JsonWriter::key(JsonKey name) {
  const bool comma = comma_before_value();
  const std::string_view text = name.text();
  const std::size_t at = out_.size();
  const std::size_t end = at + (comma ? 1 : 0) + text.size() + 3;
  out_.resize_and_overwrite(end, [&](char* buffer, std::size_t) {  // the length counted here, as above
    char* next = buffer + at;
    if (comma) *next++ = ',';
    *next++ = '"';
    std::memcpy(next, text.data(), text.size());
    next += text.size();
    next[0] = '"';
    next[1] = ':';
    return end;
  });
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::key_text(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  before_value();
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_.append("null");
  return *this;
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string_view>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::optional_integer(const std::optional<std::int64_t>& value) {
  return value ? integer(*value) : null();
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_.append(json);
  return *this;
}

}  // namespace qinghe
