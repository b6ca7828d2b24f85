// Placeholder bodies: each answers "功能尚未完成" until it is built.
#include "commands/command_bodies.h"

namespace qinghe::bodies {

Result<std::string> material_preview(const CommandContext&) { return std::unexpected(not_built_yet("material_preview")); }
Result<std::string> material_archive(const CommandContext&) { return std::unexpected(not_built_yet("material_archive")); }
Result<std::string> material_list(const CommandContext&) { return std::unexpected(not_built_yet("material_list")); }
Result<std::string> material_check(const CommandContext&) { return std::unexpected(not_built_yet("material_check")); }
Result<std::string> material_relocate(const CommandContext&) { return std::unexpected(not_built_yet("material_relocate")); }
Result<std::string> material_open(const CommandContext&) { return std::unexpected(not_built_yet("material_open")); }
Result<std::string> material_reveal(const CommandContext&) { return std::unexpected(not_built_yet("material_reveal")); }

}  // namespace qinghe::bodies
