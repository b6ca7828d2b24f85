/*
 * Puts the web view in a GTK stack inside the window and watches for its web process ending. Each
 * end either reloads the page with a reload mark, or, once WebProcessEnds gives up, adds a native
 * failure form to the stack and shows it in the page's place. The per-window Recovery state lives
 * as long as the signal connection, whose destroy notifier deletes it.
 */
#include "shell/web_process_recovery.h"

#include "shell/main_thread.h"
#include "shell/test_trace.h"
#include "shell/web_process_ends.h"

namespace qinghe::shell {
namespace {

constexpr const char* kPageChild = "page";
constexpr const char* kFailureChild = "failure";
// The failure form: the heading of the page's own start-up failure form, and
// what happened and what to do.
constexpr const char* kFailureHeading = "本地工作区启动失败";
constexpr const char* kWebProcessFailedText =
    "界面进程在一分钟内三次意外结束，已停止重新载入。已保存的内容不受影响，请关闭窗口后重新启动青禾案簿。";

// The termination handler's state: the stack to switch, the URI to load again and the count of
// ends.
struct Recovery {
  GtkStack* stack;
  std::string page_uri;
  WebProcessEnds ends;
};

// Gives the word used in trace lines; a reason outside the switch reads "ended".
const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded the memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "terminated";
  }
  return "ended";
}

// The page's start-up failure form, in GTK: the heading and the message,
// centred, in the window's place of the page.
GtkWidget* failure_form() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(box, 32);
  gtk_widget_set_margin_end(box, 32);
  GtkWidget* heading = gtk_label_new(nullptr);
  // The heading goes through g_markup_printf_escaped, so its text is never read as markup.
  gchar* markup = g_markup_printf_escaped("<span size=\"x-large\" weight=\"bold\">%s</span>", kFailureHeading);
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
  GtkWidget* text = gtk_label_new(kWebProcessFailedText);
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 48);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  // Selectable so the user can copy the message.
  gtk_label_set_selectable(GTK_LABEL(text), TRUE);
  gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
  // Shown here because a GTK 3 container does not show the children added to it.
  gtk_widget_show_all(box);
  return box;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  QINGHE_ASSERT_MAIN_THREAD();
  auto* recovery = static_cast<Recovery*>(data);
  if (recovery->ends.reload_after_end(WebProcessEnds::Clock::now())) {
    test_trace("web process {}: page loaded again", {reason_text(reason)});
    webkit_web_view_load_uri(view, reloaded_page_uri(recovery->page_uri).c_str());
    return;
  }
  // Every end after giving up reaches this point. The form is added only on the first of them;
  // later ends leave the stack as it is.
  if (gtk_stack_get_child_by_name(recovery->stack, kFailureChild)) return;
  gtk_stack_add_named(recovery->stack, failure_form(), kFailureChild);
  gtk_stack_set_visible_child_name(recovery->stack, kFailureChild);
  test_trace("web process {}: failure form shown: {}", {reason_text(reason), kWebProcessFailedText});
}

}  // namespace

// The window is expected to have no child yet, since a GtkWindow holds only one.
void recover_when_web_process_ends(GtkWindow* window, WebKitWebView* view, std::string page_uri) {
  QINGHE_ASSERT_MAIN_THREAD();
  GtkWidget* stack = gtk_stack_new();
  gtk_stack_add_named(GTK_STACK(stack), GTK_WIDGET(view), kPageChild);
  gtk_container_add(GTK_CONTAINER(window), stack);
  // Allocated on the heap because it must outlive this call. The destroy notifier passed to
  // g_signal_connect_data deletes it when the handler is disconnected or the view is finalized.
  auto* recovery = new Recovery{GTK_STACK(stack), std::move(page_uri), {}};
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), recovery,
      [](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, GConnectFlags{});
}

}  // namespace qinghe::shell
