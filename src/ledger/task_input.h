#pragma once
// The checked and normalised values of a task create or update.

#include <optional>
#include <string>

#include "db/connection.h"
#include "ledger/ledger_arguments.h"

namespace qinghe {

struct NormalizedTask {
  std::string kind;
  std::string title;
  std::string due_at;                      // Timestamp form
  std::optional<std::string> reminder_at;  // Timestamp form, or no reminder
  std::string assignee;
  std::string note;
  std::string basis;
  std::string source;
  // The linked event of the same case; an empty id is taken as no link, as null is.
  std::optional<std::string> source_event_id;
};

// Checks in this order, the first failure ending it: kind (待办类型), title
// (待办标题), due time, reminder time, source (待办来源, "manual" when absent
// or empty), the source event (NotFound 办案事件; Validation when it belongs to
// another case than input.case_id). Reads the database only for the event.
Result<NormalizedTask> normalize_task_input(Connection& db, const TaskInput& input);

}  // namespace qinghe
