#pragma once
// Builds the main window: an ephemeral web context serving the stored files,
// whose web process the engine keeps lean, the bridge, a web view that stays
// on our own origin, reads dates in Chinese and keeps off the GPU path where
// only software OpenGL exists, and the GTK window around it with the size,
// minimum size and title of the WindowSpec, which asks the page before it
// closes and loads the page again when its web process ends.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app_config.h"
#include "shell/app_handle.h"
#include "shell/bridge.h"

namespace qinghe::shell {

struct MainWindow {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Builds and shows the window on `spec.page` as a window of `application`,
// so closing it ends the application's event loop. Main thread.
ShellResult<MainWindow> build_main_window(const WindowSpec& spec, Bridge& bridge, const AppConfig& config,
                                          GtkApplication* application, bool automation);

}  // namespace qinghe::shell
