// The five task commands: each hands its arguments to the ledger's task
// operations and writes the task, or the list of tasks, as its reply.

#include "ledger/ledger_commands.h"
#include "ledger/task_changes.h"
#include "ledger/task_list.h"

namespace qinghe::bodies {
namespace {

// respond_task: the one reply of the four commands that answer with one task.
Result<std::string> respond_task(const Result<Task>& task) {
  if (!task) return task.error();
  JsonWriter out;
  write_task(out, *task);
  return out.take();
}

}  // namespace

Result<std::string> task_list(const DatabaseContext& context, const FilterArguments<TaskFilter>& arguments) {
  JsonWriter out;
  TRY(write_task_list(context.db(), arguments.filter, out));
  return out.take();
}

Result<std::string> task_create(const DatabaseContext& context, const InputArguments<TaskInput>& arguments) {
  return respond_task(create_task(context.db(), arguments.input));
}

Result<std::string> task_update(const DatabaseContext& context, const TaskUpdateArguments& arguments) {
  return respond_task(update_task(context.db(), arguments.task_id, arguments.input));
}

Result<std::string> task_set_status(const DatabaseContext& context, const TaskStatusArguments& arguments) {
  return respond_task(set_task_status(context.db(), arguments.task_id, arguments.status));
}

Result<std::string> task_confirm(const DatabaseContext& context, const TaskIdArguments& arguments) {
  return respond_task(confirm_task(context.db(), arguments.task_id));
}

}  // namespace qinghe::bodies
