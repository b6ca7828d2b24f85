/*
 * Writes the setup hook's failure text to standard error, then shows the same text in a parentless
 * modal error dialog and blocks until the user closes it.
 */
#include "shell/startup_failure.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "shell/main_thread.h"
#include "shell/test_trace.h"

namespace qinghe::shell {

void report_startup_failure(std::string_view text) {
  QINGHE_ASSERT_MAIN_THREAD();
  const std::string message(text);
  std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", message.c_str());

  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "青禾案簿无法启动");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  // Not the product name alone: that names the main window.
  gtk_window_set_title(GTK_WINDOW(dialog), "启动失败");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  test_trace("startup failure dialog: {}", {message});
  // gtk_dialog_run blocks in a nested main loop until the dialog is answered or closed. Only then
  // is the widget destroyed and control returned to the caller.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace qinghe::shell
