// The task list runs its reference statement with the filters that are
// switched on written out. For every combination of filters it must list the
// tasks the reference statement lists, in the same order; and a month of
// every case, or one case's tasks, must be found through an index, as SQLite
// plans them in a workspace the program made (which has no statistics).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/ledger_sql.h"
#include "ledger/ledger_test_support.h"
#include "ledger/task_list.h"
#include "support/list_forms_check.h"
#include "support/sql_rows.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::put_optional_text;
using testing::SqlRow;
using testing::TestWorkspace;
using testing::text_or_empty;

constexpr const char* kFrom = "2025-02-28T16:00:00.000Z";
constexpr const char* kTo = "2025-03-31T15:59:59.999Z";

// Ids out of step with insertion and creation order; tasks due on both
// bounds and just outside them; two instants with two tasks each, told apart
// by their creation times; every status and kind in both cases.
void add_tasks(const TestWorkspace& workspace) {
  testing::run_sql(workspace, R"SQL(
    INSERT INTO cases (id, title, status, created_at, updated_at) VALUES
      ('ca', '甲案', 'active', 't', 't'), ('cb', '乙案', 'archived', 't', 't');
    INSERT INTO task_deadlines (id, case_id, kind, title, due_at, status, source, created_at, updated_at) VALUES
      ('t7', 'ca', 'todo', 'x', '2025-03-01T00:00:00.000Z', 'open', 'manual', '2025-01-05T00:00:00.000Z', 't'),
      ('t2', 'ca', 'deadline', 'x', '2025-03-05T00:00:00.000Z', 'done', 'manual', '2025-01-03T00:00:00.000Z', 't'),
      ('t9', 'ca', 'hearing', 'x', '2025-03-05T00:00:00.000Z', 'candidate', 'ai_candidate', '2025-01-01T00:00:00.000Z', 't'),
      ('t1', 'ca', 'appointment', 'x', '2025-03-31T15:59:59.999Z', 'cancelled', 'manual', '2025-01-08T00:00:00.000Z', 't'),
      ('t5', 'cb', 'todo', 'x', '2025-02-28T16:00:00.000Z', 'open', 'manual', '2025-01-07T00:00:00.000Z', 't'),
      ('t3', 'cb', 'deadline', 'x', '2025-02-28T15:59:59.999Z', 'open', 'manual', '2025-01-06T00:00:00.000Z', 't'),
      ('t8', 'cb', 'hearing', 'x', '2025-04-01T00:00:00.000Z', 'candidate', 'ai_candidate', '2025-01-10T00:00:00.000Z', 't'),
      ('t4', 'cb', 'todo', 'x', '2025-03-10T00:00:00.000Z', 'done', 'manual', '2025-01-09T00:00:00.000Z', 't'),
      ('t6', 'ca', 'deadline', 'x', '2025-03-10T00:00:00.000Z', 'open', 'manual', '2025-01-02T00:00:00.000Z', 't'),
      ('t0', 'cb', 'appointment', 'x', '2025-03-20T00:00:00.000Z', 'cancelled', 'manual', '2025-01-04T00:00:00.000Z', 't');
  )SQL");
}

// One combination of the filters: each on or off, and the status rule as
// candidates left out (the default), candidates let in, or statuses named.
enum class Statuses { kNoCandidates, kWithCandidates, kNamed };
struct Combination {
  bool case_id, from, to;
  Statuses statuses;
  bool kinds;
};

std::vector<Combination> every_combination() {
  std::vector<Combination> all;
  for (const bool case_id : {false, true})
    for (const bool from : {false, true})
      for (const bool to : {false, true})
        for (const Statuses statuses : {Statuses::kNoCandidates, Statuses::kWithCandidates, Statuses::kNamed})
          for (const bool kinds : {false, true}) all.push_back({case_id, from, to, statuses, kinds});
  return all;
}

// The filter for `c`; a filter that is off takes, in turn, each of the forms
// that switch it off (absent, empty, null or a list of empty entries).
json filter_of(const Combination& c, std::size_t turn) {
  json filter = json::object();
  put_optional_text(filter, "caseId", c.case_id, "ca", turn);
  put_optional_text(filter, "from", c.from, kFrom, turn);
  put_optional_text(filter, "to", c.to, kTo, turn);
  if (c.statuses == Statuses::kNamed) {
    filter["statuses"] = {"candidate", "", "done"};
    filter["includeCandidates"] = turn % 2 == 0;  // no effect beside named statuses
  } else {
    if (turn % 2 == 0) filter["statuses"] = json::array({""});
    if (c.statuses == Statuses::kWithCandidates || turn % 2 == 1)
      filter["includeCandidates"] = c.statuses == Statuses::kWithCandidates;
  }
  if (c.kinds)
    filter["kinds"] = {"hearing", "todo", ""};
  else if (turn % 2 == 1)
    filter["kinds"] = json::array();
  return filter;
}

// The non-empty entries of a list key as the reference statement takes them.
std::string entries_json(const json& filter, const char* key) {
  json entries = json::array();
  for (const json& entry : filter.value(key, json::array()))
    if (!entry.get<std::string>().empty()) entries.push_back(entry);
  return entries.dump();
}

// The ids the reference statement lists for `filter`, its parameters made
// from the filter as the list's rules say.
std::vector<std::string> reference_ids(Connection& db, const json& filter) {
  std::vector<std::string> ids;
  for (const SqlRow& row : testing::sql_rows(db, kListTasksSql, [&](Statement& statement) {
         statement.bind(":case_id", text_or_empty(filter, "caseId"))
             .bind(":from", text_or_empty(filter, "from"))
             .bind(":to", text_or_empty(filter, "to"))
             .bind(":statuses", entries_json(filter, "statuses"))
             .bind(":kinds", entries_json(filter, "kinds"))
             .bind(":include_candidates", filter.value("includeCandidates", false) ? 1 : 0);
       }))
    ids.push_back(row.at(0).substr(2));
  return ids;
}

// Every combination, each filter that is off in another of the forms that
// switch it off from one combination to the next.
std::vector<json> every_combination_of_filters() {
  const std::vector<Combination> combinations = every_combination();
  std::vector<json> filters;
  for (std::size_t turn = 0; turn < combinations.size(); ++turn) filters.push_back(filter_of(combinations[turn], turn));
  return filters;
}

TEST(TaskListForms, ListTheReferenceStatementsRowsForEveryCombinationOfFilters) {
  TestWorkspace workspace;
  add_tasks(workspace);
  {
    // The edges are met: the month holds both bounds, ties go by creation.
    Connection db = workspace.db();
    EXPECT_EQ(reference_ids(db, {{"from", kFrom}, {"to", kTo}}),
              (std::vector<std::string>{"t5", "t7", "t2", "t6", "t4", "t0", "t1"}));
  }
  testing::expect_lists_agree_with_reference(workspace, "task_list", every_combination_of_filters(), reference_ids);
}

TEST(TaskListForms, FindTheirTasksThroughAnIndex) {
  TestWorkspace workspace;
  add_tasks(workspace);
  Connection db = workspace.db();
  struct Case {
    const char* what;
    TaskFilter filter;
    const char* reads_tasks;
  };
  const std::vector<Case> cases = {
      {"a month of every case",
       {std::nullopt, {}, {}, kFrom, kTo, false},
       "SEARCH t USING INDEX idx_tasks_status_due (status=? AND due_at>? AND due_at<?)"},
      {"a month of every case with candidates",
       {std::nullopt, {}, {}, kFrom, kTo, true},
       "SEARCH t USING INDEX idx_tasks_status_due (status=? AND due_at>? AND due_at<?)"},
      {"one case",
       {"ca", {}, {}, std::nullopt, std::nullopt, true},
       "SEARCH t USING INDEX idx_tasks_case_due (case_id=?)"},
      {"one case without candidates",
       {"ca", {}, {}, std::nullopt, std::nullopt, false},
       "SEARCH t USING INDEX idx_tasks_case_due (case_id=?)"},
      {"a month of one case",
       {"ca", {}, {}, kFrom, kTo, false},
       "SEARCH t USING INDEX idx_tasks_case_due (case_id=? AND due_at>? AND due_at<?)"},
      {"named statuses of one case",
       {"ca", {"open", "done"}, {}, std::nullopt, std::nullopt, false},
       "SEARCH t USING INDEX idx_tasks_case_due (case_id=?)"},
      {"named statuses of every case",
       {std::nullopt, {"open"}, {}, std::nullopt, std::nullopt, false},
       "SEARCH t USING INDEX idx_tasks_status_due (status=?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> plan = testing::query_plan(db, list_tasks_sql(c.filter), [&](Statement& statement) {
      bind_task_list(statement, c.filter);
    });
    EXPECT_EQ(testing::plan_line(plan, "t"), c.reads_tasks) << testing::plan_line(plan, "c");
  }
}

}  // namespace
}  // namespace qinghe
