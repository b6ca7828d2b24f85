#pragma once
// The system opener: hands a file or folder to the desktop without waiting.
// Linux: xdg-open, and the file manager's ShowItems over D-Bus to reveal a
// file (falling back to opening its folder). macOS: open and open -R.

#include <string>
#include <string_view>
#include <vector>

#include "util/app_error.h"
#include "util/result.h"

namespace qinghe {

struct LauncherCommand {
  std::string program;  // looked up through PATH
  std::vector<std::string> arguments;
  friend bool operator==(const LauncherCommand&, const LauncherCommand&) = default;
};

// Opens `path` with its default application.
LauncherCommand open_command(std::string_view path);
// Shows `path` selected in the file manager.
LauncherCommand reveal_command(std::string_view path);

// Starts the program detached: it inherits standard streams, environment and
// working directory, is never waited for and never becomes a zombie of ours.
// Fails only when the program cannot be started, with the system's error.
Result<void, IoFailure> spawn_detached(const LauncherCommand& command);

// "file://" URI of an absolute path, every byte outside the unreserved set and "/" percent-encoded.
std::string file_uri(std::string_view absolute_path);

}  // namespace qinghe
