#pragma once
// The filtered list of tasks and deadlines (also read by the report generator
// with a filter of its own).

#include <functional>
#include <string_view>

#include "db/connection.h"
#include "ledger/ledger_arguments.h"
#include "ledger/task_record.h"
#include "util/json_writer.h"

namespace qinghe {

// The tasks the filter selects, earliest due first, then in creation order.
// Without a status entry, candidates are left out unless include_candidates
// is set; with one, exactly the named statuses are listed. Bounds compare as
// texts with the stored due time, both inclusive. Each task is handed to
// `visit` as it is read, so the list is never held whole.
Status for_each_task(Connection& db, const TaskFilter& filter, const std::function<void(const Task&)>& visit);
// The same list written as one JSON array, each task as it is read.
Status write_task_list(Connection& db, const TaskFilter& filter, JsonWriter& out);

// The statement the list runs for `filter`: the reference statement
// (kListTasksSql) with the filters that `filter` switches on written out and
// the others left out; the same rows in the same order.
std::string_view list_tasks_sql(const TaskFilter& filter);
// Binds the parameters that list_tasks_sql(filter) names.
void bind_task_list(Statement& statement, const TaskFilter& filter);

}  // namespace qinghe
