// The event list runs its reference statement with the filters that are
// switched on written out. For every combination of filters it must list the
// events the reference statement lists, in the same order; and one case's
// events, a period of them, or a period of every case must be found through
// an index, as SQLite plans them in a workspace the program made (which has
// no statistics).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/event_reads.h"
#include "ledger/ledger_sql.h"
#include "ledger/ledger_test_support.h"
#include "support/list_forms_check.h"
#include "support/sql_rows.h"
#include "util/text.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::put_optional_text;
using testing::SqlRow;
using testing::TestWorkspace;
using testing::text_or_empty;

constexpr const char* kFrom = "2025-03-01T00:00:00.000Z";
constexpr const char* kTo = "2025-03-31T23:59:59.999Z";

// Ids out of step with insertion and recording order; events on both bounds
// and just outside them; two instants with two events each, told apart by
// their recording times; the searched word in each of the three searched
// columns and in one that is not searched.
void add_events(const TestWorkspace& workspace) {
  testing::run_sql(workspace, R"SQL(
    INSERT INTO cases (id, title, status, created_at, updated_at) VALUES
      ('ca', '甲案', 'active', 't', 't'), ('cb', '乙案', 'archived', 't', 't');
    INSERT INTO case_events (id, case_id, event_type, title, summary, participants, occurred_at, created_at, updated_at, status, source, backfilled) VALUES
      ('e7', 'ca', 'phone', '电话', '', '', '2025-03-01T00:00:00.000Z', '2025-03-01T00:05:00.000Z', 't', 'confirmed', 'manual', 0),
      ('e2', 'ca', 'meeting', '会见 调解', '', '', '2025-03-05T00:00:00.000Z', '2025-03-05T00:01:00.000Z', 't', 'confirmed', 'manual', 0),
      ('e9', 'ca', 'phone', '电话', '', '张三', '2025-03-05T00:00:00.000Z', '2025-03-05T00:09:00.000Z', 't', 'draft', 'manual', 0),
      ('e1', 'ca', 'wechat', '微信', '同意调解', '', '2025-03-31T23:59:59.999Z', '2025-04-01T00:00:00.000Z', 't', 'confirmed', 'manual', 1),
      ('e5', 'cb', 'phone', '电话', '', '', '2025-02-28T23:59:59.999Z', '2025-03-01T00:00:00.000Z', 't', 'confirmed', 'manual', 1),
      ('e3', 'cb', 'meeting', '会见', '', '调解员', '2025-04-01T00:00:00.000Z', '2025-04-01T00:03:00.000Z', 't', 'confirmed', 'imported', 0),
      ('e8', 'cb', 'hearing', '开庭', '', '', '2025-03-10T00:00:00.000Z', '2025-03-10T00:02:00.000Z', 't', 'confirmed', 'manual', 0),
      ('e4', 'ca', 'meeting', '会见', '', '', '2025-03-10T00:00:00.000Z', '2025-03-10T00:08:00.000Z', 't', 'confirmed', 'manual', 0),
      ('e0', 'cb', 'document', '文书', '', '', '2025-03-20T00:00:00.000Z', '2025-03-20T00:00:00.000Z', 't', 'confirmed', 'material_archive', 0);
  )SQL");
}

// The filter with each of the five filters on or off as `mask` says (bit 0
// case, 1 from, 2 to, 3 search, 4 types); a filter that is off takes, in
// turn, each of the forms that switch it off.
json filter_of(unsigned mask, unsigned turn) {
  const auto on = [&](int filter) { return (mask >> filter & 1) != 0; };
  json filter = json::object();
  put_optional_text(filter, "caseId", on(0), "ca", turn);
  put_optional_text(filter, "from", on(1), kFrom, turn);
  put_optional_text(filter, "to", on(2), kTo, turn);
  if (on(3))
    filter["query"] = " 调解\u3000";
  else if (turn % 2 == 1)
    filter["query"] = " ";
  if (on(4))
    filter["eventTypes"] = {"phone", "", "meeting", "phone"};
  else if (turn % 2 == 0)
    filter["eventTypes"] = json::array({""});
  return filter;
}

// The ids the reference statement lists for `filter`, its parameters made
// from the filter as the list's rules say.
std::vector<std::string> reference_ids(Connection& db, const json& filter) {
  const std::string query = trim(filter.value("query", ""));
  std::vector<std::string> types;
  for (const json& type : filter.value("eventTypes", json::array()))
    if (!type.get<std::string>().empty()) types.push_back(type);
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  std::vector<std::string> ids;
  for (const SqlRow& row : testing::sql_rows(db, kListEventsSql, [&](Statement& statement) {
         statement.bind(":case_id", text_or_empty(filter, "caseId"))
             .bind(":from", text_or_empty(filter, "from"))
             .bind(":to", text_or_empty(filter, "to"))
             .bind(":query", query)
             .bind(":like", "%" + query + "%")
             .bind(":types", json(types).dump());
       }))
    ids.push_back(row.at(0).substr(2));
  return ids;
}

TEST(EventListForms, ListTheReferenceStatementsRowsForEveryCombinationOfFilters) {
  TestWorkspace workspace;
  add_events(workspace);
  {
    // The edges are met: the month holds both bounds, ties go by recording.
    Connection db = workspace.db();
    EXPECT_EQ(reference_ids(db, {{"from", kFrom}, {"to", kTo}}),
              (std::vector<std::string>{"e1", "e0", "e4", "e8", "e9", "e2", "e7"}));
  }
  testing::expect_lists_agree_with_reference(workspace, "event_list",
                                             testing::every_combination_of_filters(5, filter_of), reference_ids);
}

TEST(EventListForms, FindTheirEventsThroughAnIndex) {
  TestWorkspace workspace;
  add_events(workspace);
  Connection db = workspace.db();
  struct Case {
    const char* what;
    EventFilter filter;
    const char* reads_events;
  };
  const std::vector<Case> cases = {
      {"one case",
       {"ca", {}, std::nullopt, std::nullopt, ""},
       "SEARCH case_events USING INDEX idx_events_case_time (case_id=?)"},
      {"a period of one case",
       {"ca", {"phone"}, kFrom, kTo, "调解"},
       "SEARCH case_events USING INDEX idx_events_case_time (case_id=? AND occurred_at>? AND occurred_at<?)"},
      {"a period of every case",
       {std::nullopt, {}, kFrom, kTo, ""},
       "SEARCH case_events USING INDEX idx_events_time (occurred_at>? AND occurred_at<?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> plan = testing::query_plan(db, list_events_sql(c.filter), [&](Statement& statement) {
      bind_event_list(statement, c.filter);
    });
    EXPECT_EQ(testing::plan_line(plan, "case_events"), c.reads_events);
  }
}

}  // namespace
}  // namespace qinghe
