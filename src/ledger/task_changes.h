#pragma once
// The four writes of tasks. Each runs all its checks first, then writes one
// statement, and answers the task read back after the write; a failed check
// leaves the table unchanged.

#include <string_view>

#include "db/connection.h"
#include "ledger/ledger_arguments.h"
#include "ledger/task_record.h"

namespace qinghe {

// A new task of an active case: "candidate" when its source is "ai_candidate",
// else "open". The checks and the write run under the write lock, so another
// process cannot archive the case in between; so does update_task.
Result<Task> create_task(Connection& db, const TaskInput& input);

// Rewrites the task's fields; its case, status, completion and creation time
// stay. Refuses a move to another case (Validation) and an archived case
// (Conflict), in that order, after the task's own lookup.
Result<Task> update_task(Connection& db, std::string_view task_id, const TaskInput& input);

// Sets "open", "done" or "cancelled"; "done" stamps the completion time again
// each time, the others clear it. The status text is checked before the task
// is looked up; a candidate is refused (Conflict). Allowed on archived cases.
// The task's status is read and written under the write lock, here and in
// confirm_task, so each change follows the state table from the state it
// finds, whatever another process changes at the same time.
Result<Task> set_task_status(Connection& db, std::string_view task_id, std::string_view status);

// Turns a candidate into an open task; any other status is refused
// (Conflict). Allowed on archived cases.
Result<Task> confirm_task(Connection& db, std::string_view task_id);

}  // namespace qinghe
