// Placeholder bodies: each answers "功能尚未完成" until it is built.
#include "commands/command_bodies.h"

namespace qinghe::bodies {

Result<std::string> work_record_list(const CommandContext&) { return std::unexpected(not_built_yet("work_record_list")); }
Result<std::string> work_record_save(const CommandContext&) { return std::unexpected(not_built_yet("work_record_save")); }

}  // namespace qinghe::bodies
