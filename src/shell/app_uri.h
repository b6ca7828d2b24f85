#pragma once
// The application URL scheme: the page and its files live at qinghe://app/…,
// served only from the stored front-end files. Pure functions: any thread.

#include <optional>
#include <string>
#include <string_view>

namespace qinghe::shell {

inline constexpr std::string_view kAppScheme = "qinghe";
inline constexpr std::string_view kAppOrigin = "qinghe://app";
// Every URI of our own page starts with this.
inline constexpr std::string_view kAppUriPrefix = "qinghe://app/";

// True for a URI of our own origin (qinghe://app/…).
bool is_app_uri(std::string_view uri);

// The stored-file key for a request path as WebKit hands it over (still
// percent-encoded, dot segments resolved). None for a malformed escape or an
// escaped NUL byte: such a path names no stored file.
std::optional<std::string> stored_file_key(std::string_view request_path);

// The MIME type a stored file is served with, by its ending; UTF-8 for text.
std::string_view mime_type_for(std::string_view key);

}  // namespace qinghe::shell
