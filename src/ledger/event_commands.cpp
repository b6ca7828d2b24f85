// Placeholder bodies: each answers "功能尚未完成" until it is built.
#include "commands/command_bodies.h"

namespace qinghe::bodies {

Result<std::string> event_list(const CommandContext&) { return std::unexpected(not_built_yet("event_list")); }
Result<std::string> event_create(const CommandContext&) { return std::unexpected(not_built_yet("event_create")); }
Result<std::string> event_update(const CommandContext&) { return std::unexpected(not_built_yet("event_update")); }

}  // namespace qinghe::bodies
