/*
 * Pure string helpers for the application scheme: a byte-for-byte prefix test for our URIs,
 * percent-decoding of a request path into a stored-file key, and a MIME lookup by file ending.
 */
#include "shell/app_uri.h"

#include <array>
#include <utility>

namespace qinghe::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the text is folded to lower case, so every ending it is compared with must already be lower
// case.
bool ends_with_ascii_ci(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

bool is_app_uri(std::string_view uri) { return uri.starts_with(kAppUriPrefix); }

std::optional<std::string> stored_file_key(std::string_view request_path) {
  std::string key;
  key.reserve(request_path.size());
  for (std::size_t i = 0; i < request_path.size(); ++i) {
    if (request_path[i] != '%') {
      key += request_path[i];
      continue;
    }
    // An escape needs two characters after the %: "a%2" fails this check and names no file, while
    // "a%2Eb" decodes to "a.b".
    if (i + 2 >= request_path.size()) return std::nullopt;
    const int high = hex_value(request_path[i + 1]);
    const int low = hex_value(request_path[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    key += byte;
    i += 2;
  }
  return key;
}

std::string_view mime_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".md", "text/markdown; charset=utf-8"},
  }};
  // The first ending that matches wins, case-insensitively: "LOGO.PNG" gets image/png, and a key
  // with none of these endings is served as application/octet-stream.
  for (const auto& [ending, type] : kTypes)
    if (ends_with_ascii_ci(key, ending)) return type;
  return "application/octet-stream";
}

}  // namespace qinghe::shell
