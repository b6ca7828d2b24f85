// Placeholder bodies: each answers "功能尚未完成" until it is built.
#include "commands/command_bodies.h"

namespace qinghe::bodies {

Result<std::string> case_list(const CommandContext&) { return std::unexpected(not_built_yet("case_list")); }
Result<std::string> case_get(const CommandContext&) { return std::unexpected(not_built_yet("case_get")); }
Result<std::string> case_create(const CommandContext&) { return std::unexpected(not_built_yet("case_create")); }
Result<std::string> case_update(const CommandContext&) { return std::unexpected(not_built_yet("case_update")); }
Result<std::string> case_archive(const CommandContext&) { return std::unexpected(not_built_yet("case_archive")); }
Result<std::string> case_restore(const CommandContext&) { return std::unexpected(not_built_yet("case_restore")); }
Result<std::string> party_save(const CommandContext&) { return std::unexpected(not_built_yet("party_save")); }
Result<std::string> party_delete(const CommandContext&) { return std::unexpected(not_built_yet("party_delete")); }

}  // namespace qinghe::bodies
