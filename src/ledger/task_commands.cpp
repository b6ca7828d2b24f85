// Placeholder bodies: each answers "功能尚未完成" until it is built.
#include "commands/command_bodies.h"

namespace qinghe::bodies {

Result<std::string> task_list(const CommandContext&) { return std::unexpected(not_built_yet("task_list")); }
Result<std::string> task_create(const CommandContext&) { return std::unexpected(not_built_yet("task_create")); }
Result<std::string> task_update(const CommandContext&) { return std::unexpected(not_built_yet("task_update")); }
Result<std::string> task_set_status(const CommandContext&) { return std::unexpected(not_built_yet("task_set_status")); }
Result<std::string> task_confirm(const CommandContext&) { return std::unexpected(not_built_yet("task_confirm")); }

}  // namespace qinghe::bodies
