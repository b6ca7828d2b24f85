#pragma once
// The bodies of the 32 commands, one function each. A body runs inside the
// frame (state, arguments and connection are ready) and returns its reply as
// JSON text, or the AppError the frame turns into the error reply.

#include <string>
#include <string_view>

#include "commands/command_context.h"
#include "util/result.h"

namespace qinghe::bodies {

using Body = Result<std::string> (*)(const CommandContext&);

// Workspace
Result<std::string> workspace_info(const CommandContext&);
Result<std::string> workspace_open(const CommandContext&);
// Cases and parties
Result<std::string> case_list(const CommandContext&);
Result<std::string> case_get(const CommandContext&);
Result<std::string> case_create(const CommandContext&);
Result<std::string> case_update(const CommandContext&);
Result<std::string> case_archive(const CommandContext&);
Result<std::string> case_restore(const CommandContext&);
Result<std::string> party_save(const CommandContext&);
Result<std::string> party_delete(const CommandContext&);
// Events and work records
Result<std::string> event_list(const CommandContext&);
Result<std::string> event_create(const CommandContext&);
Result<std::string> event_update(const CommandContext&);
Result<std::string> work_record_list(const CommandContext&);
Result<std::string> work_record_save(const CommandContext&);
// Tasks
Result<std::string> task_list(const CommandContext&);
Result<std::string> task_create(const CommandContext&);
Result<std::string> task_update(const CommandContext&);
Result<std::string> task_set_status(const CommandContext&);
Result<std::string> task_confirm(const CommandContext&);
// Materials
Result<std::string> material_preview(const CommandContext&);
Result<std::string> material_archive(const CommandContext&);
Result<std::string> material_list(const CommandContext&);
Result<std::string> material_check(const CommandContext&);
Result<std::string> material_relocate(const CommandContext&);
Result<std::string> material_open(const CommandContext&);
Result<std::string> material_reveal(const CommandContext&);
// Reports and deliverables
Result<std::string> report_preview(const CommandContext&);
Result<std::string> report_save(const CommandContext&);
Result<std::string> report_list(const CommandContext&);
Result<std::string> report_get(const CommandContext&);
Result<std::string> report_export(const CommandContext&);

// Internal "功能尚未完成：{name}": the answer of a body that is not built yet.
AppError not_built_yet(std::string_view command);

}  // namespace qinghe::bodies
