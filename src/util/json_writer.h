#pragma once
// A small streaming writer for replies: compact JSON written straight into one
// text buffer, keys in the order the caller writes them, no tree. Strings are
// escaped exactly as nlohmann::json::dump() escapes them (only what JSON
// requires; non-ASCII kept as UTF-8); invalid UTF-8 becomes U+FFFD, as
// dump() does with its replacing error handler.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qinghe {

class JsonWriter {
 public:
  JsonWriter() { out_.reserve(128); }

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // Writes an object key; the next value call writes its value.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& integer(std::int64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  JsonWriter& optional_string(const std::optional<std::string>& text);
  JsonWriter& optional_integer(const std::optional<std::int64_t>& value);
  // Inserts text that is already one complete JSON value.
  JsonWriter& raw(std::string_view json);

  // Shorthands for one key with its value.
  JsonWriter& field(std::string_view name, std::string_view text) { return key(name).string(text); }
  JsonWriter& field(std::string_view name, const char* text) { return key(name).string(text); }
  JsonWriter& field(std::string_view name, const std::string& text) { return key(name).string(text); }
  JsonWriter& field(std::string_view name, std::int64_t value) { return key(name).integer(value); }
  JsonWriter& field(std::string_view name, bool value) { return key(name).boolean(value); }
  JsonWriter& field(std::string_view name, const std::optional<std::string>& text) {
    return key(name).optional_string(text);
  }
  JsonWriter& field(std::string_view name, const std::optional<std::int64_t>& value) {
    return key(name).optional_integer(value);
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  std::string out_;
  std::vector<bool> needs_comma_;  // one entry per open object or array
  bool after_key_ = false;
};

// Appends `text` as a JSON string literal (quotes included) to `out`.
void append_json_string(std::string& out, std::string_view text);

}  // namespace qinghe
