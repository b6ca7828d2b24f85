#pragma once
// A small streaming writer for replies: compact JSON written straight into one
// text buffer, keys in the order the caller writes them, no tree. Strings are
// escaped exactly as nlohmann::json::dump() escapes them (only what JSON
// requires; non-ASCII kept as UTF-8); invalid UTF-8 becomes U+FFFD, as
// dump() does with its replacing error handler.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe {

// An object key that JSON takes as it stands: a string literal of printable
// ASCII without '"' or '\\', checked when the program is compiled, so that
// writing it needs no escaping at run time.
class JsonKey {
 public:
  template <std::size_t N>
  consteval JsonKey(const char (&name)[N]) : name_(name, N - 1) {
    for (const char c : name_)
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\')
        throw "an object key must be printable ASCII without quote or backslash";
  }
  constexpr std::string_view text() const { return name_; }

 private:
  std::string_view name_;
};

class JsonWriter {
 public:
  JsonWriter();

  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }
  // Writes an object key; the next value call writes its value.
  JsonWriter& key(JsonKey name);

  JsonWriter& string(std::string_view text);
  JsonWriter& integer(std::int64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  JsonWriter& optional_string(const std::optional<std::string>& text);
  JsonWriter& optional_string(const std::optional<std::string_view>& text);
  JsonWriter& optional_integer(const std::optional<std::int64_t>& value);
  // Inserts text that is already one complete JSON value.
  JsonWriter& raw(std::string_view json);

  // Shorthands for one key with its value; a key with its text is written in
  // one step, as list replies write most of their fields.
  JsonWriter& field(JsonKey name, std::string_view text);
  JsonWriter& field(JsonKey name, const char* text) { return field(name, std::string_view(text)); }
  JsonWriter& field(JsonKey name, const std::string& text) { return field(name, std::string_view(text)); }
  JsonWriter& field(JsonKey name, std::int64_t value) { return key(name).integer(value); }
  JsonWriter& field(JsonKey name, bool value) { return key(name).boolean(value); }
  JsonWriter& field(JsonKey name, const std::optional<std::string>& text) { return key(name).optional_string(text); }
  JsonWriter& field(JsonKey name, const std::optional<std::string_view>& text) {
    return key(name).optional_string(text);
  }
  JsonWriter& field(JsonKey name, const std::optional<std::int64_t>& value) {
    return key(name).optional_integer(value);
  }

  std::string_view text() const { return {out_.data(), size_}; }
  std::string take() {
    out_.resize(size_);
    size_ = 0;
    return std::move(out_);
  }

 private:
  // Makes sure `bytes` more bytes fit without the text moving mid-write.
  void room(std::size_t bytes) {
    if (out_.size() - size_ < bytes) grow(bytes);
  }
  void grow(std::size_t bytes);
  // The text is written through a cursor into out_, whose every byte is
  // usable: room() has made sure beforehand that what follows fits.
  char* end() { return out_.data() + size_; }
  void put(char c) { out_.data()[size_++] = c; }
  void put(std::string_view text);
  void put_key(JsonKey name);
  // Ends the key or the previous element before a value: answers whether a
  // comma is due, and marks the open container as holding a value.
  bool comma_before_value();
  void before_value();
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);
  std::string out_;           // the text is its first size_ bytes
  std::size_t size_ = 0;      // bytes written
  int depth_ = 0;             // open objects and arrays
  bool needs_comma_ = false;  // whether the innermost open one already holds a value
  bool after_key_ = false;
};

// Appends `text` as a JSON string literal (quotes included) to `out`.
void append_json_string(std::string& out, std::string_view text);

}  // namespace qinghe
