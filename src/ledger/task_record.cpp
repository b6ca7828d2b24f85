// One task: its row, its JSON object and its load by id.

#include "ledger/task_row.h"
#include "ledger/tasks.h"
#include "util/text.h"

namespace qinghe {
namespace {

const std::string kLoadTaskSql = fill("{} WHERE t.id = ?1", {kTaskSelect});

}  // namespace

Task read_task_row(Statement& row) {
  Task task;
  task.id = row.text(0);
  task.case_id = row.text(1);
  task.kind = row.text(2);
  task.title = row.text(3);
  task.due_at = row.text(4);
  task.reminder_at = row.optional_text(5);
  task.assignee = row.text(6);
  task.note = row.text(7);
  task.basis = row.text(8);
  task.status = row.text(9);
  task.source = row.text(10);
  task.source_event_id = row.optional_text(11);
  task.created_at = row.text(12);
  task.updated_at = row.text(13);
  task.completed_at = row.optional_text(14);
  task.case_title = row.text(15);
  task.source_event_title = row.optional_text(16);
  return task;
}

void write_task(JsonWriter& out, const Task& task) {
  out.begin_object()
      .field("id", task.id)
      .field("caseId", task.case_id)
      .field("kind", task.kind)
      .field("title", task.title)
      .field("dueAt", task.due_at)
      .field("reminderAt", task.reminder_at)
      .field("assignee", task.assignee)
      .field("note", task.note)
      .field("basis", task.basis)
      .field("status", task.status)
      .field("source", task.source)
      .field("sourceEventId", task.source_event_id)
      .field("sourceEventTitle", task.source_event_title)
      .field("createdAt", task.created_at)
      .field("updatedAt", task.updated_at)
      .field("completedAt", task.completed_at)
      .field("caseTitle", task.case_title)
      .end_object();
}

Result<Task> load_task(Connection& db, std::string_view task_id) {
  Statement statement = TRY(db.prepare(kLoadTaskSql));
  statement.bind(1, task_id);
  auto task = TRY(first_row(statement, read_task_row));
  if (!task) return std::unexpected(AppError::not_found(std::string(kTaskNotFoundEntity), std::string(task_id)));
  return std::move(*task);
}

}  // namespace qinghe
