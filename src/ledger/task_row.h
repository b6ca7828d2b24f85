#pragma once
// The one select list every task query reads through, and its row reader.
// Internal to the task files of the ledger.

#include <string_view>

#include "db/statement.h"
#include "ledger/tasks.h"

namespace qinghe {

// TASK_SELECT: the 15 task columns in table order, the case's title, and the
// source event's title (NULL when the task has no source event).
inline constexpr std::string_view kTaskSelect =
    "SELECT t.id, t.case_id, t.kind, t.title, t.due_at, t.reminder_at, t.assignee, t.note, t.basis, t.status, "
    "t.source, t.source_event_id, t.created_at, t.updated_at, t.completed_at, c.title, "
    "(SELECT e.title FROM case_events e WHERE e.id = t.source_event_id) "
    "FROM task_deadlines t INNER JOIN cases c ON c.id = t.case_id";

// Reads the 17 columns of kTaskSelect; a column of another storage type is
// reported by the statement as Db (collect_rows / first_row). Defined for
// std::string and std::string_view texts.
template <class Text>
BasicTask<Text> read_task_columns(Statement& row);
inline Task read_task_row(Statement& row) { return read_task_columns<std::string>(row); }

}  // namespace qinghe
