/*
 * Runs the window's start-up path in a fixed order: choose the root, start the workspace, hand its
 * state to the shell, then build the main window. Each failure, whether a workspace AppError or a
 * shell error, is boxed into a SetupError and ends the hook at once.
 */
#include "app/setup_hook.h"

#include <cstdlib>

#include "app/generated_config.h"
#include "app/prepare_workspace.h"

namespace qinghe {
namespace {

Result<std::string, SetupError> choose_workspace_root(AppHandle& app) {
  // getenv needs a NUL-terminated name, so the string_view constant is copied into a std::string.
  // An unset, invalid or blank value falls through to the default root.
  if (auto root = workspace_root_from_environment(std::getenv(std::string(kWorkspaceEnvironmentVariable).c_str())))
    return *root;
  auto data_directory = app.application_data_directory();
  if (!data_directory) return std::unexpected(SetupError(data_directory.error()));
  return default_workspace_root(*data_directory);
}

}  // namespace

WindowSpec main_window_spec(LogicalSize inner_size) {
  return WindowSpec{
      .label = std::string(kMainWindowLabel),
      .page = std::string(kMainWindowPage),
      .title = std::string(kMainWindowTitle),
      .inner_size = inner_size,
      .minimum_inner_size = kMinimumWindowSize,
      .resizable = true,
      .centred = true,
  };
}

SetupResult setup_hook(AppHandle& app) {
  auto root = choose_workspace_root(app);
  if (!root) return std::unexpected(root.error());
  auto state = start_workspace(*root);
  if (!state) return std::unexpected(SetupError(state.error()));
  app.manage(std::move(*state));
  const LogicalSize inner_size = main_window_inner_size(app.primary_display());
  if (auto built = app.build_window(main_window_spec(inner_size)); !built)
    return std::unexpected(SetupError(built.error()));
  return {};
}

}  // namespace qinghe
