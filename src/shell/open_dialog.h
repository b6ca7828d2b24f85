#pragma once
// The native open-file dialog. It shows modal to the main window and answers
// asynchronously, once, with the answer JSON of dialog_options.h.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/dialog_options.h"

namespace qinghe::shell {

using DialogAnswer = std::function<void(std::string answer_json)>;

// Main thread. Shows the dialog; `done` runs on the main thread when it
// closes. An error text (test builds: the prepared answers cannot be read)
// goes to `failed`, also on the main thread.
void show_open_dialog(GtkWindow* parent, const DialogOptions& options, DialogAnswer done,
                      std::function<void(std::string error_text)> failed);

}  // namespace qinghe::shell
