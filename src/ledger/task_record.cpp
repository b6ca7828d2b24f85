// One task: its row, its JSON object and its load by id.

#include "ledger/task_record.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "util/text.h"

namespace qinghe {

namespace {
// Together with kTaskSelect this makes the load statement: the shared select list followed by this
// id condition, whose ?1 load_task binds.
constexpr std::string_view kById = " WHERE t.id = ?1";
}  // namespace
const std::string_view kLoadTaskSql = joined_sql<kTaskSelect, kById>;

// Each index is the position of a column in kTaskSelect, not of a field in BasicTask. For example,
// index 15 is c.title and goes to case_title, and index 16, the source event's title, is declared
// before created_at in the struct. A new column must be added in both places at the same position.
template <class Text>
BasicTask<Text> read_task_columns(Statement& row) {
  BasicTask<Text> task;
  task.id = row.text_as<Text>(0);
  task.case_id = row.text_as<Text>(1);
  task.kind = row.text_as<Text>(2);
  task.title = row.text_as<Text>(3);
  task.due_at = row.text_as<Text>(4);
  task.reminder_at = row.optional_text_as<Text>(5);
  task.assignee = row.text_as<Text>(6);
  task.note = row.text_as<Text>(7);
  task.basis = row.text_as<Text>(8);
  task.status = row.text_as<Text>(9);
  task.source = row.text_as<Text>(10);
  task.source_event_id = row.optional_text_as<Text>(11);
  task.created_at = row.text_as<Text>(12);
  task.updated_at = row.text_as<Text>(13);
  task.completed_at = row.optional_text_as<Text>(14);
  task.case_title = row.text_as<Text>(15);
  task.source_event_title = row.optional_text_as<Text>(16);
  return task;
}
// These two instantiations are the only Text types defined, because the template body lives only
// in this file; any other Text type fails to link.
template Task read_task_columns<std::string>(Statement&);
template BasicTask<std::string_view> read_task_columns<std::string_view>(Statement&);

template <class Text>
void write_task(JsonWriter& out, const BasicTask<Text>& task) {
  // The key order here follows neither the columns nor the struct: sourceEventTitle comes straight
  // after sourceEventId.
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
template void write_task(JsonWriter&, const Task&);
template void write_task(JsonWriter&, const BasicTask<std::string_view>&);

// Only the first row is read. When there is no row, the answer is NotFound with
// kTaskNotFoundEntity and the id exactly as passed.
Result<Task> load_task(Connection& db, std::string_view task_id) {
  Statement statement = TRY(db.prepare(kLoadTaskSql));
  statement.bind(1, task_id);
  auto task = TRY(first_row(statement, read_task_row));
  if (!task) return AppError::not_found(std::string(kTaskNotFoundEntity), std::string(task_id));
  return std::move(*task);
}

}  // namespace qinghe
