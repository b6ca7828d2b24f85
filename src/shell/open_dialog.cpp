/*
 * Shows GTK's native file chooser for the page's open request and reports the answer as JSON
 * through a callback. show_open_dialog builds the chooser from DialogOptions and hands a heap
 * PendingDialog to the "response" handler. That handler takes ownership, reads the chosen names as
 * UTF-8, releases the dialog and calls the stored callback. In test builds, when
 * QINGHE_TEST_DIALOG_ANSWERS is set, a prepared answer goes to a callback instead of any dialog.
 */
#include "shell/open_dialog.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "shell/main_thread.h"

namespace qinghe::shell {
namespace {

struct PendingDialog {
  bool multiple = false;
  DialogAnswer done;
};

// When conversion to UTF-8 fails, GLib's display name is used instead, and it may not name the
// file byte for byte.
std::string utf8_file_name(const char* file_name) {
  if (gchar* converted = g_filename_to_utf8(file_name, -1, nullptr, nullptr, nullptr)) {
    std::string text(converted);
    g_free(converted);
    return text;
  }
  gchar* display = g_filename_display_name(file_name);
  std::string text(display);
  g_free(display);
  return text;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer user_data) {
  QINGHE_ASSERT_MAIN_THREAD();
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(user_data));
  std::vector<std::string> paths;
  // Any response other than accept, closing the dialog included, leaves paths empty, which becomes
  // the answer null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = names; item != nullptr; item = item->next) {
      paths.push_back(utf8_file_name(static_cast<const char*>(item->data)));
      g_free(item->data);
    }
    g_slist_free(names);
  }
  // The reference from gtk_file_chooser_native_new is released only after the file names have been
  // read from the chooser.
  g_object_unref(dialog);
  pending->done(dialog_answer_json(paths, pending->multiple));
}

#if QINGHE_AUTOMATION
// Test builds: QINGHE_TEST_DIALOG_ANSWERS names a file holding a JSON array of
// answers; each dialog takes the next one instead of showing, then null.
struct PreparedAnswers {
  std::optional<Result<std::vector<std::string>, std::string>> answers;
  std::size_t next = 0;
};

std::optional<Result<std::string, std::string>> prepared_answer() {
  const char* path = std::getenv("QINGHE_TEST_DIALOG_ANSWERS");
  if (!path || !*path) return std::nullopt;
  // The file is read once, on the first call. A read or parse error is kept and returned to every
  // later dialog, and `next` only ever moves forward.
  static PreparedAnswers prepared;
  if (!prepared.answers) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stream tests false when the file could not be opened.
    prepared.answers = in ? parse_prepared_dialog_answers(text)
                          : std::unexpected(std::string("cannot read QINGHE_TEST_DIALOG_ANSWERS"));
  }
  if (!*prepared.answers) return std::unexpected(prepared.answers->error());
  const auto& answers = **prepared.answers;
  if (prepared.next >= answers.size()) return std::string("null");
  return answers[prepared.next++];
}
#endif

}  // namespace

void show_open_dialog(GtkWindow* parent, const DialogOptions& options, DialogAnswer done,
                      std::function<void(std::string error_text)> failed) {
  QINGHE_ASSERT_MAIN_THREAD();
#if QINGHE_AUTOMATION
  // A prepared answer or its error is reported at once, before this function returns, and no
  // chooser is built.
  if (auto prepared = prepared_answer()) {
    if (*prepared)
      done(**prepared);
    else
      failed(prepared->error());
    return;
  }
#else
  (void)failed;
#endif
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(options.title.c_str(), parent, action, "打开(_O)", "取消(_C)");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  for (const auto& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& pattern : filter.patterns) gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
  // Freed by on_response, which takes ownership when the dialog answers.
  auto* pending = new PendingDialog{options.multiple, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace qinghe::shell
