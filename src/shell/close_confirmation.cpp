#include "shell/close_confirmation.h"

#include "shell/app_uri.h"
#include "shell/main_thread.h"
#include "shell/test_trace.h"

namespace qinghe::shell {
namespace {

constexpr const char* kAskThePage =
    "return await (typeof window.qingheConfirmClose === 'function' ? window.qingheConfirmClose() : true);";

// One per window; a close request while the page is still being asked is
// dropped, so a second click on the close button shows no second question.
// The question is cancelled when the window goes away by another road
// (WebDriver closing it), so an answer never reaches a freed request.
struct CloseRequest {
  GtkWidget* window;
  WebKitWebView* view;
  GCancellable* cancellable = g_cancellable_new();
  bool asking = false;

  ~CloseRequest() { g_object_unref(cancellable); }
};

bool page_can_answer(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && is_app_uri(uri) && !webkit_web_view_is_loading(view) &&
         webkit_web_view_get_is_web_process_responsive(view);
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  QINGHE_ASSERT_MAIN_THREAD();
  GError* error = nullptr;
  JSCValue* answer = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // the window, and with it the request, is gone
  }
  auto* request = static_cast<CloseRequest*>(data);
  request->asking = false;
  const bool close = error != nullptr || (jsc_value_is_boolean(answer) && jsc_value_to_boolean(answer));
  if (error) g_error_free(error);
  if (answer) g_object_unref(answer);
  test_trace(close ? "close: the page lets the window close" : "close: the page keeps the window open");
  if (close) gtk_widget_destroy(request->window);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  QINGHE_ASSERT_MAIN_THREAD();
  auto* request = static_cast<CloseRequest*>(data);
  if (request->asking) return TRUE;
  if (!page_can_answer(request->view)) return FALSE;  // GTK closes the window
  request->asking = true;
  webkit_web_view_call_async_javascript_function(request->view, kAskThePage, -1, nullptr, nullptr, nullptr,
                                                 request->cancellable, on_answer, request);
  return TRUE;
}

}  // namespace

void confirm_close_with_page(GtkWidget* window, WebKitWebView* view) {
  auto* request = new CloseRequest{window, view};
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_cancellable_cancel), request->cancellable);
  g_signal_connect_data(
      window, "delete-event", G_CALLBACK(on_delete_event), request,
      [](gpointer data, GClosure*) { delete static_cast<CloseRequest*>(data); }, GConnectFlags{});
}

}  // namespace qinghe::shell
