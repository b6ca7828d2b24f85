#pragma once
// The bodies of the ledger's twenty commands, one function each, called by
// the command table (commands/command_table.cpp). A body runs inside the
// frame (state, arguments and connection are ready) and returns its reply as
// JSON text, or the AppError the frame turns into the error reply. Each runs
// one ledger operation on the command's connection and writes its record.

#include <string>

#include "command_body/context.h"
#include "ledger/ledger_arguments.h"
#include "util/result.h"

namespace qinghe::bodies {

// Cases and parties (case_commands.cpp): a case command answers the case
// detail; party_delete answers null.
Result<std::string> case_list(const DatabaseContext&, const FilterArguments<CaseFilter>&);
Result<std::string> case_get(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> case_create(const DatabaseContext&, const InputArguments<CaseInput>&);
Result<std::string> case_update(const DatabaseContext&, const CaseUpdateArguments&);
Result<std::string> case_archive(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> case_restore(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> party_save(const DatabaseContext&, const InputArguments<PartyInput>&);
Result<std::string> party_delete(const DatabaseContext&, const PartyIdArguments&);
// Events (event_commands.cpp) and work records (work_record_commands.cpp).
Result<std::string> event_list(const DatabaseContext&, const FilterArguments<EventFilter>&);
Result<std::string> event_create(const DatabaseContext&, const InputArguments<EventInput>&);
Result<std::string> event_update(const DatabaseContext&, const EventUpdateArguments&);
Result<std::string> work_record_list(const DatabaseContext&, const CaseIdArguments&);
Result<std::string> work_record_save(const DatabaseContext&, const InputArguments<WorkRecordInput>&);
// Tasks (task_commands.cpp).
Result<std::string> task_list(const DatabaseContext&, const FilterArguments<TaskFilter>&);
Result<std::string> task_create(const DatabaseContext&, const InputArguments<TaskInput>&);
Result<std::string> task_update(const DatabaseContext&, const TaskUpdateArguments&);
Result<std::string> task_set_status(const DatabaseContext&, const TaskStatusArguments&);
Result<std::string> task_confirm(const DatabaseContext&, const TaskIdArguments&);

}  // namespace qinghe::bodies
