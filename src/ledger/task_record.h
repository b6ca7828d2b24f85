#pragma once
// A task or deadline as the rest of the program reads it: the Task record,
// its JSON form, the one select list every task query reads through with its
// row reader, and the load of one task.

#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/statement.h"
#include "util/json_writer.h"

namespace qinghe {

inline constexpr std::string_view kTaskNotFoundEntity = "待办或期限";

// A task, owned (Task) or borrowed from a statement row.
template <class Text>
struct BasicTask {
  Text id;
  Text case_id;
  Text kind;
  Text title;
  Text due_at;
  std::optional<Text> reminder_at;
  Text assignee;
  Text note;
  Text basis;
  Text status;
  Text source;
  std::optional<Text> source_event_id;
  // The linked event's title; none when the task has no source event.
  std::optional<Text> source_event_title;
  Text created_at;
  Text updated_at;
  std::optional<Text> completed_at;
  Text case_title;
};
using Task = BasicTask<std::string>;

// Writes the task as one JSON object with all seventeen keys, id … caseTitle
// (defined for std::string and std::string_view texts).
template <class Text>
void write_task(JsonWriter& out, const BasicTask<Text>& task);

// The task with `task_id`, or NotFound 待办或期限 with the id as passed.
Result<Task> load_task(Connection& db, std::string_view task_id);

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
