#pragma once
// What the setup hook may ask of the shell: the per-user data directory, the
// primary display, the managed-state store and the window builder. The shell
// implements it; tests hand the hook a fake.

#include <expected>
#include <optional>
#include <string>

#include "app/window_size.h"
#include "commands/workspace_state.h"

namespace qinghe {

// A failure of the shell itself; `text` is its description for the user.
struct ShellError {
  std::string text;
};

template <class T>
using ShellResult = std::expected<T, ShellError>;

struct WindowSpec {
  std::string label;
  std::string page;   // key of a stored front-end file, e.g. "index.html"
  std::string title;
  LogicalSize inner_size;
  LogicalSize minimum_inner_size;
  bool resizable = true;
  bool centred = true;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // `<per-user data folder>/<identifier>`; an error when it cannot be resolved.
  virtual ShellResult<std::string> application_data_directory() = 0;
  // None when the shell knows no primary display.
  virtual std::optional<DisplayGeometry> primary_display() = 0;
  // Registers the one piece of application state that commands read.
  virtual void manage(WorkspaceState state) = 0;
  // Builds and shows a window.
  virtual ShellResult<void> build_window(const WindowSpec& spec) = 0;
};

}  // namespace qinghe
