#include "app/generated_config.h"

#include <vector>

#include "commands/command_table.h"

namespace qinghe {
namespace {

// The window may invoke every command of the table, and only those: the
// grant is read off the table, so the two cannot drift apart.
std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const CommandSpec& command : all_commands()) names.push_back(command.name);
  return names;
}

constexpr std::string_view kShellFacilities[] = {kOpenDialogFacility};

constexpr std::string_view kAuthors[] = {"青禾案簿维护者"};

}  // namespace

const AppConfig& generated_app_config() {
  static const std::vector<std::string_view> commands = command_names();
  static const AppConfig config{
      .product_name = "青禾案簿",
      .version = QINGHE_VERSION,
      .identifier = "cn.qinghe.casebook",
      .frontend_folder = "ui",
      .package = {.name = "青禾案簿",
                  .version = QINGHE_VERSION,
                  .description = "青禾案簿：律师个人本地案卷工作台",
                  .package_name = "qinghe",
                  .authors = kAuthors},
      .grant = {.window_label = kMainWindowLabel, .commands = commands, .shell_facilities = kShellFacilities},
  };
  return config;
}

}  // namespace qinghe
