// Placeholder bodies: each answers "功能尚未完成" until it is built.
#include "commands/command_bodies.h"

namespace qinghe::bodies {

Result<std::string> report_preview(const CommandContext&) { return std::unexpected(not_built_yet("report_preview")); }

}  // namespace qinghe::bodies
