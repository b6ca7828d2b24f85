#pragma once
// The application's configuration, fixed when the program is built: identity,
// package information and the main window's grant, in the shell's terms.

#include <string_view>

#include "shell/app_config.h"

namespace qinghe {

inline constexpr std::string_view kMainWindowLabel = "main";

const AppConfig& generated_app_config();

}  // namespace qinghe
