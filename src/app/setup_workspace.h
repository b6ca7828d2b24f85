#pragma once
// The setup hook: runs once when the shell's event loop is ready and before
// any window exists. It chooses the workspace root, prepares its folders and
// database, registers WorkspaceState and opens the main window.

#include <expected>
#include <string>
#include <variant>

#include "app/app_handle.h"
#include "util/app_error.h"

namespace qinghe {

inline constexpr std::string_view kMainWindowTitle = "青禾案簿 · 本地案卷";
inline constexpr std::string_view kMainWindowPage = "index.html";

// Either a workspace step's AppError or the shell's own error.
class SetupError {
 public:
  // Implicit on purpose: either error boxes into a SetupError where returned.
  SetupError(AppError error) : error_(std::move(error)) {}
  SetupError(ShellError error) : error_(std::move(error)) {}
  // The text the shell prints when start-up fails.
  std::string display_text() const;
  const std::variant<AppError, ShellError>& error() const { return error_; }

 private:
  std::variant<AppError, ShellError> error_;
};

using SetupResult = std::expected<void, SetupError>;

// Steps, in order: root (QINGHE_WORKSPACE, else `<data dir>/workspace`),
// folders, database, WorkspaceState, window. The first failure ends the hook;
// what earlier steps made stays.
SetupResult setup_workspace(AppHandle& app);

// The main window's parameters for a given inner size.
WindowSpec main_window_spec(LogicalSize inner_size);

}  // namespace qinghe
