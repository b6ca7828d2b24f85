// Create, update, status change and confirmation of a task.

#include "ledger/task_changes.h"

#include "db/transaction.h"
#include "ledger/case_record.h"
#include "ledger/ledger_sql.h"
#include "ledger/task_input.h"
#include "util/checks.h"
#include "util/ids.h"
#include "util/time.h"

namespace qinghe {
namespace {

// The states a task can be set to; "candidate" is only ever set at creation
// and left only through confirmation.
constexpr std::string_view kTaskStatuses[] = {"open", "done", "cancelled"};
constexpr std::string_view kCandidateStatus = "candidate";
constexpr std::string_view kCandidateSource = "ai_candidate";

constexpr std::string_view kMovedToAnotherCaseMessage = "不能把待办移动到其他案卷";
constexpr std::string_view kCandidateNeedsConfirmMessage = "候选待办需先确认，才能完成或取消";
constexpr std::string_view kOnlyCandidatesConfirmMessage = "只有候选待办需要确认";

}  // namespace

const std::string_view kInsertTaskSql =
    "INSERT INTO task_deadlines (id, case_id, kind, title, due_at, reminder_at, assignee, note, basis, status, "
    "source, source_event_id, created_at, updated_at, completed_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13, NULL)";
const std::string_view kUpdateTaskSql =
    "UPDATE task_deadlines SET kind = ?2, title = ?3, due_at = ?4, reminder_at = ?5, assignee = ?6, note = ?7, "
    "basis = ?8, source = ?9, source_event_id = ?10, updated_at = ?11 WHERE id = ?1";
const std::string_view kSetTaskStatusSql =
    "UPDATE task_deadlines SET status = ?2, completed_at = ?3, updated_at = ?4 WHERE id = ?1";
const std::string_view kConfirmTaskSql = "UPDATE task_deadlines SET status = 'open', updated_at = ?2 WHERE id = ?1";

Result<Task> create_task(Connection& db, const TaskInput& input) {
  // The case is checked and written under the write lock: another process
  // cannot archive it between the check and the write.
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  TRY(ensure_case_active(db, input.case_id));
  const NormalizedTask task = TRY(normalize_task_input(db, input));
  const std::string_view status = task.source == kCandidateSource ? kCandidateStatus : std::string_view("open");
  const std::string id = new_id();
  const std::string now = now_timestamp();
  Statement insert = TRY(db.prepare(kInsertTaskSql));
  insert.bind(1, id)
      .bind(2, input.case_id)
      .bind(3, task.kind)
      .bind(4, task.title)
      .bind(5, task.due_at)
      .bind(6, task.reminder_at)
      .bind(7, task.assignee)
      .bind(8, task.note)
      .bind(9, task.basis)
      .bind(10, status)
      .bind(11, task.source)
      .bind(12, task.source_event_id)
      .bind(13, now);
  TRY(insert.run());
  TRY(transaction.commit());
  return load_task(db, id);
}

Result<Task> update_task(Connection& db, std::string_view task_id, const TaskInput& input) {
  Transaction transaction = TRY(Transaction::begin_immediate(db));  // as in create_task
  const Task current = TRY(load_task(db, task_id));
  if (current.case_id != input.case_id) return AppError::validation(std::string(kMovedToAnotherCaseMessage));
  TRY(ensure_case_active(db, current.case_id));
  const NormalizedTask task = TRY(normalize_task_input(db, input));
  const std::string now = now_timestamp();
  Statement update = TRY(db.prepare(kUpdateTaskSql));
  update.bind(1, task_id)
      .bind(2, task.kind)
      .bind(3, task.title)
      .bind(4, task.due_at)
      .bind(5, task.reminder_at)
      .bind(6, task.assignee)
      .bind(7, task.note)
      .bind(8, task.basis)
      .bind(9, task.source)
      .bind(10, task.source_event_id)
      .bind(11, now);
  TRY(update.run());
  TRY(transaction.commit());
  return load_task(db, task_id);
}

Result<Task> set_task_status(Connection& db, std::string_view task_id, std::string_view status) {
  TRY(check_allowed("待办状态", status, kTaskStatuses));
  // The status is read and written under the write lock: a change by another
  // process between the two would otherwise be overwritten unseen (a
  // confirmation's "open" over a "done", keeping the completion time).
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  const Task current = TRY(load_task(db, task_id));
  if (current.status == kCandidateStatus) return AppError::conflict(std::string(kCandidateNeedsConfirmMessage));
  const std::string now = now_timestamp();
  const std::optional<std::string> completed_at = status == "done" ? std::optional<std::string>(now) : std::nullopt;
  Statement update = TRY(db.prepare(kSetTaskStatusSql));
  update.bind(1, task_id).bind(2, status).bind(3, completed_at).bind(4, now);
  TRY(update.run());
  TRY(transaction.commit());
  return load_task(db, task_id);
}

Result<Task> confirm_task(Connection& db, std::string_view task_id) {
  Transaction transaction = TRY(Transaction::begin_immediate(db));  // as in set_task_status
  const Task current = TRY(load_task(db, task_id));
  if (current.status != kCandidateStatus) return AppError::conflict(std::string(kOnlyCandidatesConfirmMessage));
  Statement update = TRY(db.prepare(kConfirmTaskSql));
  update.bind(1, task_id).bind(2, now_timestamp());
  TRY(update.run());
  TRY(transaction.commit());
  return load_task(db, task_id);
}

}  // namespace qinghe
