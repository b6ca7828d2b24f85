#pragma once
// Serves the stored front-end files on qinghe://app/…: decoded on request,
// with their MIME type and the page's Content-Security-Policy. Any other
// path, or another host, answers 404. No local file is ever read.

#include <webkit2/webkit2.h>

#include <span>
#include <string_view>

#include "shell/stored_files.h"

namespace qinghe::shell {

// Scripts only from our origin, no inline script, no frames, no plug-ins, no
// <base>. Inline style attributes stay allowed for the views' markup.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "frame-src 'none'; child-src 'none'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

// Registers the scheme on `context`. `files` must outlive the context. Main
// thread; WebKit hands each request over on the main thread too.
void register_app_scheme(WebKitWebContext* context, std::span<const StoredFile> files);

}  // namespace qinghe::shell
