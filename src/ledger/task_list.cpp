// The filtered task list. Every filter is a fixed condition with a named
// parameter; an empty text, or "[]" for a list, switches it off.

#include "ledger/task_list.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "ledger/task_record.h"
#include "util/text.h"

namespace qinghe {
namespace {

// The list statement. The case filter is written out in two forms because
// SQLite cannot use the (case_id, due_at) index through
// "(:case_id = '' OR …)": one case's tasks would be found by walking every
// case of the workspace. Both forms select the same rows in the same order.
constexpr std::string_view kWhere = " WHERE ";
constexpr std::string_view kAnyCase = "(:case_id = '' OR t.case_id = :case_id)";
constexpr std::string_view kOneCase = "t.case_id = :case_id";
constexpr std::string_view kListTasksConditions =
    " AND (:from = '' OR t.due_at >= :from)"
    " AND (:to = '' OR t.due_at <= :to)"
    " AND ((:statuses != '[]' AND t.status IN (SELECT value FROM json_each(:statuses)))"
    " OR (:statuses = '[]' AND (:include_candidates = 1 OR t.status != 'candidate')))"
    " AND (:kinds = '[]' OR t.kind IN (SELECT value FROM json_each(:kinds)))"
    " ORDER BY t.due_at ASC, t.created_at ASC";

}  // namespace

const std::string_view kListTasksSql = joined_sql<kTaskSelect, kWhere, kAnyCase, kListTasksConditions>;
const std::string_view kListCaseTasksSql = joined_sql<kTaskSelect, kWhere, kOneCase, kListTasksConditions>;

namespace {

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

// Runs the list and hands each row to `use`, read as BasicTask<Text>.
template <class Text, class Use>
Status each_listed_task(Connection& db, const TaskFilter& filter, Use use) {
  const std::string case_id = filter.case_id.value_or("");
  Statement statement = TRY(db.prepare(case_id.empty() ? kListTasksSql : kListCaseTasksSql));
  statement.bind(":case_id", case_id)
      .bind(":from", filter.from.value_or(""))
      .bind(":to", filter.to.value_or(""))
      .bind(":statuses", json_array_of_entries(filter.statuses))
      .bind(":kinds", json_array_of_entries(filter.kinds))
      .bind(":include_candidates", filter.include_candidates ? 1 : 0);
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
