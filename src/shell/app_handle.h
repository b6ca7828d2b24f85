#pragma once
// What the setup hook may ask of the shell — the per-user data directory, the
// primary display, the managed-state store and the window builder — and what
// it hands back. The shell implements AppHandle; tests hand the hook a fake.
// The shell calls the hook, and the hook calls AppHandle, on the main thread.
// No GTK type appears here.

#include <optional>
#include <string>
#include <variant>

#include "commands/workspace_state.h"
#include "util/app_error.h"
#include "util/result.h"

namespace qinghe {

// A failure of the shell itself; `text` is its description for the user.
struct ShellError {
  std::string text;
};

template <class T>
using ShellResult = Result<T, ShellError>;

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// A display as the shell reports it: physical pixels and the scale factor
// that turns them into logical pixels.
struct DisplayGeometry {
  double physical_width = 0;
  double physical_height = 0;
  double scale_factor = 1;
};

struct WindowSpec {
  std::string label;
  std::string page;  // key of a stored front-end file, e.g. "index.html"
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

// What a failed setup hook hands the shell: a workspace step's AppError or
// the shell's own error, boxed; the shell shows its display text.
class SetupError {
 public:
  // Implicit on purpose: either error boxes into a SetupError where returned.
  SetupError(AppError error) : error_(std::move(error)) {}
  SetupError(ShellError error) : error_(std::move(error)) {}

  std::string display_text() const {
    if (const auto* app_error = std::get_if<AppError>(&error_)) return app_error->display_text();
    return std::get<ShellError>(error_).text;
  }
  const std::variant<AppError, ShellError>& error() const { return error_; }

 private:
  std::variant<AppError, ShellError> error_;
};

using SetupResult = Result<void, SetupError>;

}  // namespace qinghe
