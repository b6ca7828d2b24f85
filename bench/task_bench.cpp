// The task commands beside the statements they run: the list (a month of every
// case, one busy case, everything), create, update, status change and confirm.

#include <string>
#include <vector>

#include "db/workspace_db.h"
#include "ledger/ledger_sql.h"
#include "ledger/task_list.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe::bench {
namespace {

// Not a command's statement: turns the confirm benchmark's task back into a
// candidate before each confirmation, on both sides of the pair alike.
constexpr std::string_view kMakeCandidateSql = "UPDATE task_deadlines SET status = 'candidate' WHERE id = ?1";

// March 2025 at +08:00, as the schedule sends a month.
constexpr std::string_view kMonthFrom = "2025-02-28T16:00:00.000Z";
constexpr std::string_view kMonthTo = "2025-03-31T15:59:59.999Z";
constexpr std::string_view kNewDueAt = "2099-01-01T01:00:00.000Z";

// The list's statement, as the command runs it for `filter` (the filters it
// switches on written out), or its reference form, every row read.
void list_rows(Connection& db, const TaskFilter& filter) {
  Statement list = prepare_or_die(db, list_tasks_sql(filter));
  bind_task_list(list, filter);
  read_all_rows(list);
}
void list_reference_rows(Connection& db, const TaskFilter& filter) {
  Statement list = prepare_or_die(db, kListTasksSql);
  list.bind(":case_id", filter.case_id.value_or(""))
      .bind(":from", filter.from.value_or(""))
      .bind(":to", filter.to.value_or(""))
      .bind(":statuses", "[]")
      .bind(":kinds", "[]")
      .bind(":include_candidates", 0);
  read_all_rows(list);
}

TaskFilter month_of_every_case() {
  TaskFilter filter;
  filter.from = std::string(kMonthFrom);
  filter.to = std::string(kMonthTo);
  return filter;
}
TaskFilter busy_case() {
  TaskFilter filter;
  filter.case_id = bench_workspace().big_case_id;
  return filter;
}

// Three tasks of the busy case that the write benchmarks change again and
// again, so that the rest of the workspace stays as generated: one to update,
// one to set done (never a candidate), one to turn into a candidate and confirm.
struct WritableTasks {
  std::string to_update;
  std::string to_set_status;
  std::string to_confirm;
};

const WritableTasks& writable_tasks() {
  static const WritableTasks tasks = [] {
    const BenchWorkspace& w = bench_workspace();
    Connection db = open_workspace_db(w.root).value();
    Statement select =
        prepare_or_die(db, "SELECT id, status FROM task_deadlines WHERE case_id = ?1 ORDER BY rowid DESC");
    select.bind(1, w.big_case_id);
    struct Row {
      std::string id;
      std::string status;
    };
    const auto rows = collect_rows(select, [](Statement& row) { return Row{row.text(0), row.text(1)}; }).value();
    WritableTasks chosen;
    chosen.to_confirm = rows.at(0).id;
    std::vector<std::string> others;
    for (std::size_t i = 1; i < rows.size() && others.size() < 2; ++i)
      if (rows[i].status != "candidate") others.push_back(rows[i].id);
    chosen.to_update = others.at(0);
    chosen.to_set_status = others.at(1);
    return chosen;
  }();
  return tasks;
}

// Through the side connection on both sides, before the command's own connection is opened.
void make_candidate(std::string_view task_id) {
  Statement reset = prepare_or_die(side_connection(), kMakeCandidateSql);
  reset.bind(1, task_id);
  run_or_die(reset);
}

std::string task_input_json(std::string_view case_id, std::string_view due_at) {
  return format_text(
      R"({"caseId":"{}","kind":"deadline","title":"提交补充证据材料","dueAt":"{}",)"
      R"("reminderAt":"2025-03-01T09:00:00+08:00","assignee":"苏言川","note":"","basis":"《民事诉讼法》第六十八条"})",
      {case_id, due_at});
}

const bool registered = [] {
  // The schedule's month of every case: the command beside the statement it
  // runs, the period written out, and beside the reference form, where the
  // period is switched by its parameters.
  register_command_pair(
      "task_list/month_all_cases",
      [] {
        return CommandCall{"task_list", format_text(R"({"filter":{"from":"{}","to":"{}"}})", {kMonthFrom, kMonthTo})};
      },
      [](Connection& db) { list_rows(db, month_of_every_case()); },
      [](Connection& db) { list_reference_rows(db, month_of_every_case()); });
  register_command_pair(
      "task_list/busy_case",
      [] {
        return CommandCall{"task_list", format_text(R"({"filter":{"caseId":"{}"}})", {bench_workspace().big_case_id})};
      },
      [](Connection& db) { list_rows(db, busy_case()); }, [](Connection& db) { list_reference_rows(db, busy_case()); });
  register_command_pair(
      "task_list/everything",
      [] {
        return CommandCall{"task_list", R"({"filter":{}})"};
      },
      [](Connection& db) { list_rows(db, {}); }, [](Connection& db) { list_reference_rows(db, {}); });

  // New tasks go into one active case, due far ahead, so that the month lists stay as they are.
  register_command_pair(
      "task_create",
      [] {
        const std::string& case_id = bench_workspace().case_ids[2];
        return CommandCall{"task_create", format_text(R"({"input":{}})", {task_input_json(case_id, kNewDueAt)})};
      },
      [](Connection& db) {
        const std::string& case_id = bench_workspace().case_ids[2];
        read_rows_by_id(db, kLoadCaseSql, case_id);
        const std::string id = new_id();
        Statement insert = prepare_or_die(db, kInsertTaskSql);
        insert.bind(1, id)
            .bind(2, case_id)
            .bind(3, "deadline")
            .bind(4, "提交补充证据材料")
            .bind(5, kNewDueAt)
            .bind(6, "2025-03-01T01:00:00.000Z")
            .bind(7, "苏言川")
            .bind(8, "")
            .bind(9, "《民事诉讼法》第六十八条")
            .bind(10, "open")
            .bind(11, "manual")
            .bind_null(12)
            .bind(13, now_timestamp());
        run_or_die(insert);
        read_rows_by_id(db, kLoadTaskSql, id);
      });

  register_command_pair(
      "task_update",
      [] {
        return CommandCall{"task_update",
                           format_text(R"({"taskId":"{}","input":{}})",
                                       {writable_tasks().to_update,
                                        task_input_json(bench_workspace().big_case_id, "2025-03-10T09:00:00+08:00")})};
      },
      [](Connection& db) {
        const std::string& task_id = writable_tasks().to_update;
        read_rows_by_id(db, kLoadTaskSql, task_id);
        read_rows_by_id(db, kLoadCaseSql, bench_workspace().big_case_id);
        Statement update = prepare_or_die(db, kUpdateTaskSql);
        update.bind(1, task_id)
            .bind(2, "deadline")
            .bind(3, "提交补充证据材料")
            .bind(4, "2025-03-10T01:00:00.000Z")
            .bind(5, "2025-03-01T01:00:00.000Z")
            .bind(6, "苏言川")
            .bind(7, "")
            .bind(8, "《民事诉讼法》第六十八条")
            .bind(9, "manual")
            .bind_null(10)
            .bind(11, now_timestamp());
        run_or_die(update);
        read_rows_by_id(db, kLoadTaskSql, task_id);
      });

  register_command_pair(
      "task_set_status",
      [] {
        return CommandCall{"task_set_status",
                           format_text(R"({"taskId":"{}","status":"done"})", {writable_tasks().to_set_status})};
      },
      [](Connection& db) {
        const std::string& task_id = writable_tasks().to_set_status;
        read_rows_by_id(db, kLoadTaskSql, task_id);
        const std::string now = now_timestamp();
        Statement update = prepare_or_die(db, kSetTaskStatusSql);
        update.bind(1, task_id).bind(2, "done").bind(3, now).bind(4, now);
        run_or_die(update);
        read_rows_by_id(db, kLoadTaskSql, task_id);
      });

  register_command_pair(
      "task_confirm",
      [] {
        make_candidate(writable_tasks().to_confirm);
        return CommandCall{"task_confirm", format_text(R"({"taskId":"{}"})", {writable_tasks().to_confirm})};
      },
      [](Connection& db) {
        const std::string& task_id = writable_tasks().to_confirm;
        make_candidate(task_id);
        read_rows_by_id(db, kLoadTaskSql, task_id);
        Statement confirm = prepare_or_die(db, kConfirmTaskSql);
        confirm.bind(1, task_id).bind(2, now_timestamp());
        run_or_die(confirm);
        read_rows_by_id(db, kLoadTaskSql, task_id);
      });
  return true;
}();

}  // namespace
}  // namespace qinghe::bench
