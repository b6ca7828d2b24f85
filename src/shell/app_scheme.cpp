/*
 * Answers WebKit's requests on the application scheme. on_scheme_request first hands out a parked
 * command answer by its path. Otherwise it maps the path to a stored-file key, decodes that file
 * into a fresh buffer and answers it with its MIME type, or answers plain text 404 or 500. Every
 * answer goes through finish, which adds the same security and no-cache headers.
 * register_app_scheme ties the handler to a context together with the file table, which it keeps
 * only as a span.
 */
#include "shell/app_scheme.h"

#include <string>

#include "shell/app_uri.h"
#include "shell/main_thread.h"
#include "shell/parked_replies.h"
#include "shell/test_trace.h"

namespace qinghe::shell {
namespace {

// Holds only a view of the table, so the stored files must stay alive for as long as the context
// can still call the handler.
struct SchemeFiles {
  std::span<const StoredFile> files;
};

void finish(WebKitURISchemeRequest* request, guint status, const char* reason, GBytes* body,
            std::string_view content_type) {
  // The memory stream takes its own reference to the body, which is why each caller unrefs its
  // GBytes right after finish returns.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  // Every answer, the 404 and 500 texts included, carries the same policy, no MIME sniffing and no
  // caching.
  soup_message_headers_replace(headers, "Content-Security-Policy", std::string(kContentSecurityPolicy).c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void finish_text(WebKitURISchemeRequest* request, guint status, const char* reason, const std::string& text) {
  GBytes* body = g_bytes_new(text.data(), text.size());
  finish(request, status, reason, body, "text/plain; charset=utf-8");
  g_bytes_unref(body);
}

// A parked command answer, handed out once (see parked_replies.h).
bool finish_parked_reply(WebKitURISchemeRequest* request, std::string_view path) {
  if (!path.starts_with(kParkedReplyPath)) return false;
  auto envelope = take_parked_reply(path.substr(kParkedReplyPath.size()));
  if (!envelope) {
    finish_text(request, 404, "Not Found", "未找到：" + std::string(path));
    return true;
  }
  // The envelope moves to the heap so the GBytes can use its bytes without a copy; the free
  // function deletes the string once the last reference to the body is dropped.
  auto* owned = new std::string(std::move(*envelope));
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  finish(request, 200, "OK", body, "application/json; charset=utf-8");
  g_bytes_unref(body);
  return true;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
  QINGHE_ASSERT_MAIN_THREAD();
  const auto* scheme = static_cast<const SchemeFiles*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request for another origin, or one without a path, skips the parked replies and ends in the
  // 404 below.
  const bool ours = uri && is_app_uri(uri) && path;
  if (ours && finish_parked_reply(request, path)) return;
  const auto key = ours ? stored_file_key(path) : std::nullopt;
  const StoredFile* file = key ? find_stored_file(scheme->files, *key) : nullptr;
  if (!file) {
    finish_text(request, 404, "Not Found", "未找到：" + std::string(path ? path : ""));
    return;
  }
  // A zero-size file still gets a one-byte allocation, since g_malloc(0) returns null;
  // g_bytes_new_take then owns the buffer and frees it with g_free.
  auto* buffer = static_cast<unsigned char*>(g_malloc(file->decoded_size ? file->decoded_size : 1));
  if (!decode_stored_file(*file, {buffer, file->decoded_size})) {
    g_free(buffer);
    finish_text(request, 500, "Internal Server Error", "程序内置的页面文件已损坏：" + std::string(file->key));
    return;
  }
  GBytes* body = g_bytes_new_take(buffer, file->decoded_size);
  finish(request, 200, "OK", body, mime_type_for(file->key));
  g_bytes_unref(body);
  test_trace_mark("file_served");
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::span<const StoredFile> files) {
  auto* scheme = new SchemeFiles{files};
  const std::string name(kAppScheme);
  webkit_web_context_register_uri_scheme(context, name.c_str(), on_scheme_request, scheme,
                                         [](gpointer data) { delete static_cast<SchemeFiles*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

}  // namespace qinghe::shell
