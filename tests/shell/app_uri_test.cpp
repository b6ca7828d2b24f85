/*
 * Tests the shell's app URI helpers: which URIs count as the app's own origin, how request paths
 * percent-decode into lookup keys, and which MIME type a key's ending selects.
 */
#include "shell/app_uri.h"

#include <gtest/gtest.h>

namespace qinghe::shell {
namespace {

TEST(AppUri, OnlyOurOriginCounts) {
  EXPECT_TRUE(is_app_uri("qinghe://app/index.html"));
  EXPECT_TRUE(is_app_uri("qinghe://app/js/main.js?x=1#y"));
  // Only the scheme qinghe with host exactly app followed by a path counts. No path, a longer or
  // different host, another scheme, or the text embedded inside another URI does not.
  for (const char* uri :
       {"", "qinghe://app", "qinghe://apps/index.html", "qinghe://other/index.html", "qinghe://app.evil/index.html",
        "https://app/index.html", "about:blank", "data:text/html,qinghe://app/", "file:///qinghe://app/"})
    EXPECT_FALSE(is_app_uri(uri)) << uri;
}

TEST(AppUri, RequestPathsDecodeToKeys) {
  struct Case {
    const char* path;
    std::optional<std::string> key;
  };
  // Escapes decode to bytes, so UTF-8 sequences give their characters. An escape that is
  // incomplete, not hex, or decodes to NUL yields no key at all.
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"/js/views/cases.js", "/js/views/cases.js"},
      {"/%E8%A7%86%20x.html", "/视 x.html"},
      {"/a%2fb", "/a/b"},  // still only a key: nothing is looked up on disk
      {"/%41%62", "/Ab"},
      {"/50%", std::nullopt},  // malformed escapes name nothing
      {"/%4", std::nullopt},
      {"/%zz", std::nullopt},
      {"/a%00.html", std::nullopt},  // an escaped NUL never reaches a lookup
  };
  for (const auto& c : cases) EXPECT_EQ(stored_file_key(c.path), c.key) << c.path;
}

TEST(AppUri, MimeTypesByEnding) {
  struct Case {
    const char* key;
    const char* type;
  };
  // Endings match without regard to case. Anything else, including no ending or jsx, falls back to
  // octet-stream.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/js/main.js", "text/javascript; charset=utf-8"},
      {"/js/x.MJS", "text/javascript; charset=utf-8"},
      {"/css/base.css", "text/css; charset=utf-8"},
      {"/icons/app.svg", "image/svg+xml"},
      {"/img/logo.png", "image/png"},
      {"/data.json", "application/json"},
      {"/README", "application/octet-stream"},
      {"/js", "application/octet-stream"},
      {"/x.jsx", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.key), c.type) << c.key;
}

}  // namespace
}  // namespace qinghe::shell
