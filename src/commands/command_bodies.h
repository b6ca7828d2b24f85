/*
 * Declares the command bodies, grouped by domain, each a free function taking a context and an
 * argument struct by const reference. command_table.cpp reads both parameter types from the
 * function pointer. The context type decides what the frame prepares: NoContext, WorkspaceContext
 * or DatabaseContext. The argument struct decides which keys are decoded and in what order.
 * Changing a parameter type here therefore changes the command's needs and accepted keys with no
 * other edit, and a signature the table cannot read fails to compile.
 */
#pragma once
// The bodies of the 32 commands, one function each. A body runs inside the
// frame (state, arguments and connection are ready) and returns its reply as
// JSON text, or the AppError the frame turns into the error reply.

#include <string>

#include "command_body/context.h"
#include "commands/arguments.h"
#include "util/result.h"

namespace qinghe::bodies {

// Workspace
Result<std::string> workspace_info(const DatabaseContext&, const NoArguments&);
// The only body taking a WorkspaceContext, so the frame gives it the workspace root but no
// connection.
Result<std::string> workspace_open(const WorkspaceContext&, const FolderKindArguments&);
// Cases and parties
Result<std::string> case_list(const DatabaseContext&, const FilterArguments<CaseFilter>&);
Result<std::string> case_get(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> case_create(const DatabaseContext&, const InputArguments<CaseInput>&);
// Keys are taken as case_id then input, so a call missing both is refused for case_id and input is
// never examined.
Result<std::string> case_update(const DatabaseContext&, const CaseUpdateArguments&);
Result<std::string> case_archive(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> case_restore(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> party_save(const DatabaseContext&, const InputArguments<PartyInput>&);
Result<std::string> party_delete(const DatabaseContext&, const PartyIdArguments&);
// Events and work records
Result<std::string> event_list(const DatabaseContext&, const FilterArguments<EventFilter>&);
Result<std::string> event_create(const DatabaseContext&, const InputArguments<EventInput>&);
Result<std::string> event_update(const DatabaseContext&, const EventUpdateArguments&);
// Takes a bare case id, not a filter record.
Result<std::string> work_record_list(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> work_record_save(const DatabaseContext&, const InputArguments<WorkRecordInput>&);
// Tasks
Result<std::string> task_list(const DatabaseContext&, const FilterArguments<TaskFilter>&);
Result<std::string> task_create(const DatabaseContext&, const InputArguments<TaskInput>&);
Result<std::string> task_update(const DatabaseContext&, const TaskUpdateArguments&);
Result<std::string> task_set_status(const DatabaseContext&, const TaskStatusArguments&);
Result<std::string> task_confirm(const DatabaseContext&, const TaskIdArguments&);
// Materials
Result<std::string> material_preview(const NoContext&, const PathsArguments&);
Result<std::string> material_archive(const DatabaseContext&, const InputArguments<MaterialArchiveInput>&);
Result<std::string> material_list(const DatabaseContext&, const FilterArguments<MaterialFilter>&);
// Takes NoArguments, so there is no key to refuse it on; NotAnObject applies only to commands that
// take arguments.
Result<std::string> material_check(const DatabaseContext&, const NoArguments&);
Result<std::string> material_relocate(const DatabaseContext&, const MaterialRelocateArguments&);
Result<std::string> material_open(const DatabaseContext&, const MaterialIdArguments&);
Result<std::string> material_reveal(const DatabaseContext&, const MaterialIdArguments&);
// Reports and deliverables
Result<std::string> report_preview(const DatabaseContext&, const InputArguments<ReportPreviewInput>&);
// The record's options and source_refs arrive as opaque JsonText, not decoded into structs.
Result<std::string> report_save(const DatabaseContext&, const InputArguments<ReportSaveInput>&);
Result<std::string> report_list(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> report_get(const DatabaseContext&, const DeliverableIdArguments&);
Result<std::string> report_export(const DatabaseContext&, const ReportExportArguments&);

}  // namespace qinghe::bodies
