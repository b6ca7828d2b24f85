#include "shell/data_directory.h"

#include <string_view>

#include "util/fs.h"

namespace qinghe::shell {
namespace {

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::optional<std::string> user_data_directory(const char* xdg_data_home, const char* home) {
  // A relative XDG_DATA_HOME is invalid and is ignored, as the XDG rules say.
  if (is_absolute(xdg_data_home)) return std::string(xdg_data_home);
  if (is_absolute(home)) return join_path(home, ".local/share");
  return std::nullopt;
}

}  // namespace qinghe::shell
