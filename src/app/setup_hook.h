#pragma once
// The setup hook: runs once when the shell's event loop is ready and before
// any window exists. It chooses the workspace root, prepares its folders and
// database, registers WorkspaceState (with the database's connection that
// stays open for the run) and opens the main window.

#include <string>
#include <string_view>

#include "app/window_size.h"
#include "shell/app_handle.h"

namespace qinghe {

inline constexpr std::string_view kMainWindowTitle = "青禾案簿 · 本地案卷";
inline constexpr std::string_view kMainWindowPage = "index.html";

// Steps, in order: root (QINGHE_WORKSPACE, else `<data dir>/workspace`),
// folders, database, WorkspaceState, window. The first failure ends the hook;
// what earlier steps made stays.
SetupResult setup_hook(AppHandle& app);

// The main window's parameters for a given inner size.
WindowSpec main_window_spec(LogicalSize inner_size);

}  // namespace qinghe
