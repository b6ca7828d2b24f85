// Placeholder bodies: each answers "功能尚未完成" until it is built.
#include "commands/command_bodies.h"

namespace qinghe::bodies {

Result<std::string> report_save(const CommandContext&) { return std::unexpected(not_built_yet("report_save")); }
Result<std::string> report_list(const CommandContext&) { return std::unexpected(not_built_yet("report_list")); }
Result<std::string> report_get(const CommandContext&) { return std::unexpected(not_built_yet("report_get")); }
Result<std::string> report_export(const CommandContext&) { return std::unexpected(not_built_yet("report_export")); }

}  // namespace qinghe::bodies
