#pragma once
// Builds the main window: an ephemeral web context serving the stored files,
// the bridge, a web view that stays on our own origin, and the GTK window
// around it with the size, minimum size and title of the WindowSpec.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_config.h"
#include "app/app_handle.h"
#include "shell/bridge.h"

namespace qinghe::shell {

struct MainWindow {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Builds and shows the window on `spec.page`; closing it ends the event loop.
ShellResult<MainWindow> build_main_window(const WindowSpec& spec, Bridge& bridge, const AppConfig& config,
                                          bool automation);

}  // namespace qinghe::shell
