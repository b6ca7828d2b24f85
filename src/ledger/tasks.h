#pragma once
// Tasks and deadlines as the rest of the program reads them: the Task record,
// its JSON form, the load of one task and the filtered list (also used by the
// report generator with a filter of its own).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/arguments.h"
#include "db/connection.h"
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

// The tasks the filter selects, earliest due first, then in creation order.
// Without a status entry, candidates are left out unless include_candidates
// is set; with one, exactly the named statuses are listed. Bounds compare as
// texts with the stored due time, both inclusive.
Result<std::vector<Task>> list_tasks(Connection& db, const TaskFilter& filter);
// The same tasks in the same order, each handed to `visit` as it is read, for
// callers that write them out at once instead of keeping them all.
Status for_each_task(Connection& db, const TaskFilter& filter, const std::function<void(const Task&)>& visit);
// The same list written as one JSON array, each task as it is read.
Status write_task_list(Connection& db, const TaskFilter& filter, JsonWriter& out);

}  // namespace qinghe
