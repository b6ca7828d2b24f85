#pragma once
// The per-user data folder by the XDG rules: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share when HOME is absolute. Any thread.

#include <optional>
#include <string>

namespace qinghe::shell {

// None when neither value gives an absolute folder.
std::optional<std::string> user_data_directory(const char* xdg_data_home, const char* home);

}  // namespace qinghe::shell
