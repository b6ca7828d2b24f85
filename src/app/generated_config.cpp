#include "app/generated_config.h"

namespace qinghe {
namespace {

constexpr std::string_view kCommands[] = {
    "workspace_info",    "workspace_open",   "case_list",        "case_get",         "case_create",   "case_update",
    "case_archive",      "case_restore",     "party_save",       "party_delete",     "event_list",    "event_create",
    "event_update",      "work_record_list", "work_record_save", "task_list",        "task_create",   "task_update",
    "task_set_status",   "task_confirm",     "material_preview", "material_archive", "material_list", "material_check",
    "material_relocate", "material_open",    "material_reveal",  "report_preview",   "report_save",   "report_list",
    "report_get",        "report_export",
};

constexpr std::string_view kShellFacilities[] = {kOpenDialogFacility};

constexpr std::string_view kAuthors[] = {"青禾案簿维护者"};

}  // namespace

const AppConfig& generated_app_config() {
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
      .grant = {.window_label = kMainWindowLabel, .commands = kCommands, .shell_facilities = kShellFacilities},
  };
  return config;
}

}  // namespace qinghe
