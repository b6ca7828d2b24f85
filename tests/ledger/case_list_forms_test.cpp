// The case list runs its reference statement in another form for each filter:
// the filters that are switched on written out, and the figures counted one
// case at a time, or in one pass over each table for the whole list. The form
// and the command must give the reference statement's rows in the same order
// for every filter: held side by side on cases that meet every edge of the
// figures, the filters and the order. And, as SQLite plans them in a
// workspace the program made (which has no statistics), the whole list of
// active cases must come from the (status, updated_at) index, a search or a
// stage from the table read once, and a case's open tasks from the case's
// index.

#include <gtest/gtest.h>

#include "ledger/case_list.h"
#include "ledger/ledger_sql.h"
#include "ledger/ledger_test_support.h"
#include "support/sql_rows.h"
#include "util/text.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::run_sql;
using testing::SqlRow;
using testing::TestWorkspace;

// Cases with ids out of step with their insertion order, so that neither the
// table's order nor the id's order can pass for the list's order:
// - "c-full": every kind of row, two open tasks, a candidate, a done and a
//   cancelled task, an archived and a missing material;
// - "c-empty": no rows of any kind; "c-closed": only tasks that are not open;
// - "c-notasks": events and materials, no task; "c-archived": archived, with rows;
// - six cases changed at the same instant (two of them archived), and texts
//   with "%", "_" and "\" for the search.
void add_cases(const TestWorkspace& workspace) {
  const std::string same = "2024-06-01T00:00:00.000Z";
  run_sql(workspace, R"SQL(
    INSERT INTO cases (id, title, case_number, cause, stage, client_name, opponent_name, status, created_at, updated_at) VALUES
      ('c-full', '张三诉李四买卖合同纠纷', '（2024）京0105民初1号', '买卖合同纠纷', '一审', '张三', '李四', 'active', 't', '2024-07-01T00:00:00.000Z'),
      ('c-empty', '空案', '', '', '咨询', '', '', 'active', 't', '2024-05-01T00:00:00.000Z'),
      ('c-closed', '赔偿 50% 违约金', 'a_b', '', '一审', '', '', 'active', 't', '2024-04-01T00:00:00.000Z'),
      ('c-notasks', '赔偿 500 元', 'axb', '', '二审', '甲\乙', '', 'active', 't', '2024-03-01T00:00:00.000Z'),
      ('c-archived', '已归档的张案', '', '民间借贷纠纷', '一审', '', '张', 'archived', 't', '2024-08-01T00:00:00.000Z'),
      ('tie-5', '同时 五', '', '', '一审', '', '', 'active', 't', ')SQL" +
                         same + R"SQL('),
      ('tie-2', '同时 二', '', '', '一审', '', '', 'archived', 't', ')SQL" +
                         same + R"SQL('),
      ('tie-9', '同时 九', '', '', '二审', '张', '', 'active', 't', ')SQL" +
                         same + R"SQL('),
      ('tie-1', '同时 一', '', '', '一审', '', '', 'active', 't', ')SQL" +
                         same + R"SQL('),
      ('tie-7', '同时 七', '', '', '一审', '', '', 'archived', 't', ')SQL" +
                         same + R"SQL('),
      ('tie-3', '同时 三', '', '', '一审', '', '', 'active', 't', ')SQL" +
                         same + R"SQL(');
    INSERT INTO case_parties (id, case_id, name, role, created_at, updated_at) VALUES
      ('p1', 'c-full', '张三', 'client', 't', 't'), ('p2', 'c-full', '李四', 'opponent', 't', 't'),
      ('p3', 'c-full', '法院', 'court', 't', 't'), ('p4', 'c-archived', '王五', 'client', 't', 't'),
      ('p5', 'tie-9', '赵六', 'contact', 't', 't');
    INSERT INTO case_events (id, case_id, event_type, title, occurred_at, created_at, updated_at, status, source, backfilled) VALUES
      ('e1', 'c-full', 'phone', 'x', 't', 't', 't', 'confirmed', 'manual', 0),
      ('e2', 'c-full', 'material', 'y', 't', 't', 't', 'draft', 'material_archive', 1),
      ('e3', 'c-notasks', 'meeting', 'z', 't', 't', 't', 'confirmed', 'manual', 0),
      ('e4', 'c-archived', 'other', 'w', 't', 't', 't', 'confirmed', 'imported', 0),
      ('e5', 'tie-1', 'phone', 'v', 't', 't', 't', 'confirmed', 'manual', 0);
    INSERT INTO materials (id, case_id, original_name, stored_path, size_bytes, sha256, status, archived_at) VALUES
      ('m1', 'c-full', 'a', 'p1', 1, 'h', 'archived', 't'), ('m2', 'c-full', 'b', 'p2', 1, 'h', 'missing', 't'),
      ('m3', 'c-notasks', 'c', 'p3', 1, 'h', 'archived', 't'), ('m4', 'c-notasks', 'd', 'p4', 1, 'h', 'archived', 't'),
      ('m5', 'c-archived', 'e', 'p5', 1, 'h', 'missing', 't'), ('m6', 'tie-3', 'f', 'p6', 1, 'h', 'archived', 't');
    INSERT INTO task_deadlines (id, case_id, kind, title, due_at, status, created_at, updated_at) VALUES
      ('t1', 'c-full', 'todo', 'x', '2025-05-02T00:00:00.000Z', 'open', 't', 't'),
      ('t2', 'c-full', 'deadline', 'x', '2025-05-01T00:00:00.000Z', 'open', 't', 't'),
      ('t3', 'c-full', 'todo', 'x', '2025-01-01T00:00:00.000Z', 'candidate', 't', 't'),
      ('t4', 'c-full', 'todo', 'x', '2025-01-02T00:00:00.000Z', 'done', 't', 't'),
      ('t5', 'c-full', 'todo', 'x', '2025-01-03T00:00:00.000Z', 'cancelled', 't', 't'),
      ('t6', 'c-closed', 'todo', 'x', '2025-01-04T00:00:00.000Z', 'candidate', 't', 't'),
      ('t7', 'c-closed', 'hearing', 'x', '2025-01-05T00:00:00.000Z', 'done', 't', 't'),
      ('t8', 'c-archived', 'todo', 'x', '2025-02-01T00:00:00.000Z', 'open', 't', 't'),
      ('t9', 'tie-5', 'todo', 'x', '2025-03-01T00:00:00.000Z', 'open', 't', 't'),
      ('t10', 'tie-5', 'todo', 'x', '2025-03-01T00:00:00.000Z', 'open', 't', 't');
  )SQL");
}

struct Filter {
  std::string query;  // as sent; the list trims it
  std::string stage;
  bool include_archived = false;
};

const Filter kFilters[] = {
    {"", "", false},      {"", "", true},         {"张", "", false},    {"张", "", true},      {"50%", "", true},
    {"_", "", true},      {"\\", "", true},       {"a_b", "", false},   {" \u3000", "", true}, {"", "一审", false},
    {"", " 一审 ", true}, {"同时", "一审", true}, {"无此案", "", true}, {"", "再审", true},
};

CaseFilter case_filter(const Filter& filter) { return {filter.query, filter.stage, filter.include_archived}; }

void bind_filter(Statement& statement, const Filter& filter) {
  const std::string query = trim(filter.query);
  statement.bind(":include_archived", filter.include_archived ? 1 : 0)
      .bind(":stage", trim(filter.stage))
      .bind(":query", query)
      .bind(":like", case_search_pattern(query));
}

std::vector<SqlRow> rows_of(Connection& db, std::string_view sql, const Filter& filter) {
  return testing::sql_rows(db, sql, [&](Statement& statement) { bind_filter(statement, filter); });
}

// The reply's rows in the reference statement's column form: the sixteen
// case columns, then the party count and the four figures.
std::vector<SqlRow> rows_of_reply(const json& reply) {
  static const char* const kKeys[] = {"id",         "title",          "caseNumber",    "cause",
                                      "stage",      "representation", "clientName",    "opponentName",
                                      "court",      "lawyer",         "amountCents",   "commissionedOn",
                                      "summary",    "status",         "createdAt",     "updatedAt",
                                      "partyCount", "eventCount",     "materialCount", "openTaskCount",
                                      "nextDueAt"};
  std::vector<SqlRow> rows;
  for (const json& item : reply) {
    SqlRow row;
    for (const char* key : kKeys) {
      const json& value = item.at(key);
      if (value.is_null())
        row.push_back("null");
      else if (value.is_number_integer())
        row.push_back("i:" + std::to_string(value.get<std::int64_t>()));
      else
        row.push_back("t:" + value.get<std::string>());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string label(const Filter& filter) {
  return "query \"" + filter.query + "\" stage \"" + filter.stage + "\" archived " +
         (filter.include_archived ? "yes" : "no");
}

void expect_forms_agree(const TestWorkspace& workspace) {
  Connection db = workspace.db();
  for (const Filter& filter : kFilters) {
    SCOPED_TRACE(label(filter));
    const std::vector<SqlRow> reference = rows_of(db, kListCasesSql, filter);
    const CaseFilter listed = case_filter(filter);
    EXPECT_EQ(testing::sql_rows(db, list_cases_sql(listed),
                                [&](Statement& statement) { bind_case_list(statement, listed); }),
              reference);
    const json reply = workspace.ok(
        "case_list",
        {{"filter", {{"query", filter.query}, {"stage", filter.stage}, {"includeArchived", filter.include_archived}}}});
    EXPECT_EQ(rows_of_reply(reply), reference);
  }
}

TEST(CaseListForms, GiveTheSameRowsInTheSameOrderForEveryFilter) {
  TestWorkspace workspace;
  add_cases(workspace);
  {
    // The fixture does meet the edges it is meant to meet.
    Connection db = workspace.db();
    const auto all = rows_of(db, kListCasesSql, {"", "", true});
    ASSERT_EQ(all.size(), 11u);
    const auto figures_of = [&](std::string_view id) {
      for (const SqlRow& row : all)
        if (row[0] == "t:" + std::string(id)) return SqlRow(row.begin() + 16, row.end());
      return SqlRow{};
    };
    EXPECT_EQ(figures_of("c-full"), (SqlRow{"i:3", "i:2", "i:1", "i:2", "t:2025-05-01T00:00:00.000Z"}));
    EXPECT_EQ(figures_of("c-empty"), (SqlRow{"i:0", "i:0", "i:0", "i:0", "null"}));
    EXPECT_EQ(figures_of("c-closed"), (SqlRow{"i:0", "i:0", "i:0", "i:0", "null"}));
    EXPECT_EQ(figures_of("c-archived"), (SqlRow{"i:1", "i:1", "i:0", "i:1", "t:2025-02-01T00:00:00.000Z"}));
  }
  expect_forms_agree(workspace);
  // With the planner's statistics, as a workspace may have them later.
  run_sql(workspace, "ANALYZE");
  expect_forms_agree(workspace);
}

TEST(CaseListForms, ReadCasesAndOpenTasksWhereTheirIndexesServe) {
  TestWorkspace workspace;
  add_cases(workspace);
  Connection db = workspace.db();
  struct Case {
    Filter filter;
    const char* reads_cases;
  };
  const Case cases[] = {
      {{"", "", false}, "SEARCH c USING INDEX idx_cases_status_updated (status=?)"},
      {{"", "", true}, "SCAN c"},
      {{"张", "", false}, "SCAN c"},
      {{"", "一审", false}, "SCAN c"},
      {{"张", "一审", true}, "SCAN c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(label(c.filter));
    const CaseFilter filter = case_filter(c.filter);
    const std::vector<std::string> plan = testing::query_plan(db, list_cases_sql(filter), [&](Statement& statement) {
      bind_case_list(statement, filter);
    });
    EXPECT_EQ(testing::plan_line(plan, "c"), c.reads_cases);
    // A case's open tasks are never looked for among every open task.
    for (const std::string& line : plan) EXPECT_FALSE(line.contains("idx_tasks_status_due")) << line;
  }
}

// A case's figures, as its detail reads them: its open tasks too are never
// looked for among every open task of the workspace.
TEST(CaseFigures, ReadTheCasesOpenTasksThroughItsIndex) {
  TestWorkspace workspace;
  Connection db = workspace.db();
  const std::vector<std::string> plan =
      testing::query_plan(db, kCaseFiguresSql, [](Statement& statement) { statement.bind(1, "c-full"); });
  EXPECT_EQ(testing::plan_line(plan, "task_deadlines"),
            "SEARCH task_deadlines USING INDEX idx_tasks_case_due (case_id=?)");
  for (const std::string& line : plan) EXPECT_FALSE(line.contains("idx_tasks_status_due")) << line;
}

}  // namespace
}  // namespace qinghe
