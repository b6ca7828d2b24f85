// The filtered task list. The reference statement holds every filter as a
// fixed condition with a named parameter that an empty text, or "[]" for a
// list, switches off; the list runs it with the switched-on filters written
// out (list_forms.h), which selects the same rows in the same order.

#include "ledger/task_list.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "ledger/list_forms.h"
#include "ledger/task_record.h"
#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::string_view kOrder = " ORDER BY t.due_at ASC, t.created_at ASC";
constexpr std::string_view kReferenceConditions =
    " WHERE (:case_id = '' OR t.case_id = :case_id)"
    " AND (:from = '' OR t.due_at >= :from)"
    " AND (:to = '' OR t.due_at <= :to)"
    " AND ((:statuses != '[]' AND t.status IN (SELECT value FROM json_each(:statuses)))"
    " OR (:statuses = '[]' AND (:include_candidates = 1 OR t.status != 'candidate')))"
    " AND (:kinds = '[]' OR t.kind IN (SELECT value FROM json_each(:kinds)))";

constexpr std::string_view kOfCase = "t.case_id = :case_id";
constexpr std::string_view kDueFrom = "t.due_at >= :from";
constexpr std::string_view kDueTo = "t.due_at <= :to";
constexpr std::string_view kNamedStatuses = "t.status IN (SELECT value FROM json_each(:statuses))";
constexpr std::string_view kNoCandidates = "t.status != 'candidate'";
// For a period of every case the statuses are named (the table's check
// allows no others), so that SQLite finds the tasks through the (status,
// due_at) index, the period a range inside each status. Through "!=", or
// with no status condition, it reads the whole table, as it should for a list
// without a period, which holds most of the table.
constexpr std::string_view kOpenDoneCancelled = "t.status IN ('open', 'done', 'cancelled')";
constexpr std::string_view kAnyOfTheStatuses = "t.status IN ('open', 'done', 'cancelled', 'candidate')";
constexpr std::string_view kNamedKinds = "t.kind IN (SELECT value FROM json_each(:kinds))";

// The filters in the order of their settings below.
using TaskListForms =
    ListForms<kTaskSelect, kOrder, OptionalFilter<kOfCase>, OptionalFilter<kDueFrom>, OptionalFilter<kDueTo>,
              OptionalFilter<kNamedStatuses, kNoCandidates, kOpenDoneCancelled, kAnyOfTheStatuses>,
              OptionalFilter<kNamedKinds>>;

// The non-empty entries as a compact JSON array, in the order given and with
// duplicates kept; no entry at all gives exactly "[]".
std::string json_array_of_entries(const std::vector<std::string>& entries) {
  JsonWriter out;
  out.begin_array();
  for (const std::string& entry : entries)
    if (!entry.empty()) out.string(entry);
  out.end_array();
  return out.take();
}

// The settings of the status rule's filter: none, the named statuses, every
// status but "candidate", and the last two with the statuses written out.
enum StatusRule : std::size_t {
  kEveryStatus,
  kNamedStatusesOnly,
  kAllButCandidates,
  kAllButCandidatesNamed,
  kEveryStatusNamed
};

// Which filters the filter switches on. The status rule: the named statuses
// when there is one; otherwise every task but the candidates, or every task
// with includeCandidates.
struct Switched {
  bool case_id, from, to;
  StatusRule status;
  bool kinds;
};

Switched switched(const TaskFilter& filter) {
  Switched on{given(filter.case_id), given(filter.from), given(filter.to), kEveryStatus, has_entry(filter.kinds)};
  const bool period_of_every_case = !on.case_id && (on.from || on.to);
  if (has_entry(filter.statuses))
    on.status = kNamedStatusesOnly;
  else if (filter.include_candidates)
    on.status = period_of_every_case ? kEveryStatusNamed : kEveryStatus;
  else
    on.status = period_of_every_case ? kAllButCandidatesNamed : kAllButCandidates;
  return on;
}

}  // namespace

const std::string_view kListTasksSql = joined_sql<kTaskSelect, kReferenceConditions, kOrder>;

std::string_view list_tasks_sql(const TaskFilter& filter) {
  const Switched on = switched(filter);
  return TaskListForms::text({on.case_id, on.from, on.to, on.status, on.kinds});
}

void bind_task_list(Statement& statement, const TaskFilter& filter) {
  const Switched on = switched(filter);
  if (on.case_id) statement.bind(":case_id", *filter.case_id);
  if (on.from) statement.bind(":from", *filter.from);
  if (on.to) statement.bind(":to", *filter.to);
  if (on.status == kNamedStatusesOnly) statement.bind(":statuses", json_array_of_entries(filter.statuses));
  if (on.kinds) statement.bind(":kinds", json_array_of_entries(filter.kinds));
}

namespace {

// Runs the list and hands each row to `use`, read as BasicTask<Text>.
template <class Text, class Use>
Status each_listed_task(Connection& db, const TaskFilter& filter, Use use) {
  Statement statement = TRY(db.prepare(list_tasks_sql(filter)));
  bind_task_list(statement, filter);
  while (TRY(statement.step())) {
    const BasicTask<Text> task = read_task_columns<Text>(statement);
    TRY(statement.column_status());
    use(task);
  }
  return {};
}

}  // namespace

Status for_each_task(Connection& db, const TaskFilter& filter, const std::function<void(const Task&)>& visit) {
  return each_listed_task<std::string>(db, filter, visit);
}

Status write_task_list(Connection& db, const TaskFilter& filter, JsonWriter& out) {
  out.begin_array();
  TRY(each_listed_task<std::string_view>(db, filter,
                                         [&](const BasicTask<std::string_view>& task) { write_task(out, task); }));
  out.end_array();
  return {};
}

}  // namespace qinghe
