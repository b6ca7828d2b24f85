#pragma once
// What the shell is told about the application before it runs: identity,
// package information and the one access grant that decides what the page in
// the main window may call. The application fills it in (app/generated_config.h);
// the stored front-end files are the shell's own table (shell/stored_files.h).

#include <algorithm>
#include <span>
#include <string_view>

namespace qinghe {

// The only shell facility the page may use: the native open-file dialog.
inline constexpr std::string_view kOpenDialogFacility = "dialog:open";

struct PackageInfo {
  std::string_view name;
  std::string_view version;
  std::string_view description;
  std::string_view package_name;
  std::span<const std::string_view> authors;
};

// One window's permissions: the program's commands it may invoke and the
// shell facilities it may use. Names match byte for byte.
struct AccessGrant {
  std::string_view window_label;
  std::span<const std::string_view> commands;
  std::span<const std::string_view> shell_facilities;

  bool allows_command(std::string_view window, std::string_view command) const {
    return window == window_label && std::ranges::find(commands, command) != commands.end();
  }
  bool allows_facility(std::string_view window, std::string_view facility) const {
    return window == window_label && std::ranges::find(shell_facilities, facility) != shell_facilities.end();
  }
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  // Reverse-domain name: the per-user data directory, the session-bus name
  // that keeps the program to one instance, the desktop entry and the icon.
  std::string_view identifier;
  // Where the stored front-end files come from, relative to the project.
  std::string_view frontend_folder;
  PackageInfo package;
  AccessGrant grant;
};

}  // namespace qinghe
