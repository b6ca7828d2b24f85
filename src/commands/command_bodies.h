#pragma once
// The bodies of the 32 commands, one function each. A body runs inside the
// frame (state, arguments and connection are ready) and returns its reply as
// JSON text, or the AppError the frame turns into the error reply.

#include <string>

#include "commands/arguments.h"
#include "commands/command_context.h"
#include "util/result.h"

namespace qinghe::bodies {

// Workspace
Result<std::string> workspace_info(const CommandContext&, const NoArguments&);
Result<std::string> workspace_open(const CommandContext&, const FolderKindArguments&);
// Cases and parties
Result<std::string> case_list(const CommandContext&, const FilterArguments<CaseFilter>&);
Result<std::string> case_get(const CommandContext&, const CaseIdArguments&);
Result<std::string> case_create(const CommandContext&, const InputArguments<CaseInput>&);
Result<std::string> case_update(const CommandContext&, const CaseUpdateArguments&);
Result<std::string> case_archive(const CommandContext&, const CaseIdArguments&);
Result<std::string> case_restore(const CommandContext&, const CaseIdArguments&);
Result<std::string> party_save(const CommandContext&, const InputArguments<PartyInput>&);
Result<std::string> party_delete(const CommandContext&, const PartyIdArguments&);
// Events and work records
Result<std::string> event_list(const CommandContext&, const FilterArguments<EventFilter>&);
Result<std::string> event_create(const CommandContext&, const InputArguments<EventInput>&);
Result<std::string> event_update(const CommandContext&, const EventUpdateArguments&);
Result<std::string> work_record_list(const CommandContext&, const CaseIdArguments&);
Result<std::string> work_record_save(const CommandContext&, const InputArguments<WorkRecordInput>&);
// Tasks
Result<std::string> task_list(const CommandContext&, const FilterArguments<TaskFilter>&);
Result<std::string> task_create(const CommandContext&, const InputArguments<TaskInput>&);
Result<std::string> task_update(const CommandContext&, const TaskUpdateArguments&);
Result<std::string> task_set_status(const CommandContext&, const TaskStatusArguments&);
Result<std::string> task_confirm(const CommandContext&, const TaskIdArguments&);
// Materials
Result<std::string> material_preview(const CommandContext&, const PathsArguments&);
Result<std::string> material_archive(const CommandContext&, const InputArguments<MaterialArchiveInput>&);
Result<std::string> material_list(const CommandContext&, const FilterArguments<MaterialFilter>&);
Result<std::string> material_check(const CommandContext&, const NoArguments&);
Result<std::string> material_relocate(const CommandContext&, const MaterialRelocateArguments&);
Result<std::string> material_open(const CommandContext&, const MaterialIdArguments&);
Result<std::string> material_reveal(const CommandContext&, const MaterialIdArguments&);
// Reports and deliverables
Result<std::string> report_preview(const CommandContext&, const InputArguments<ReportPreviewInput>&);
Result<std::string> report_save(const CommandContext&, const InputArguments<ReportSaveInput>&);
Result<std::string> report_list(const CommandContext&, const CaseIdArguments&);
Result<std::string> report_get(const CommandContext&, const DeliverableIdArguments&);
Result<std::string> report_export(const CommandContext&, const ReportExportArguments&);

}  // namespace qinghe::bodies
