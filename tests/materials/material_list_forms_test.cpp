// The material list runs its reference statement with the filters that are
// switched on written out. For every combination of filters it must list the
// materials the reference statement lists, in the same order; one case's
// materials must be found through the case's index, and a list of every case
// must read the table once from front to back, as SQLite plans them in a
// workspace the program made (which has no statistics).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/ledger_test_support.h"
#include "materials/material_list.h"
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

constexpr const char* kFrom = "2024-03-01T00:00:00.000Z";
constexpr const char* kTo = "2024-03-31T23:59:59.999Z";

// Ids out of step with insertion order; archive times on both bounds and just
// outside them, two of them shared by two materials; the searched word in the
// name, the note and a case's title; two categories in both cases.
void add_materials(const TestWorkspace& workspace) {
  testing::run_sql(workspace, R"SQL(
    INSERT INTO cases (id, title, status, created_at, updated_at) VALUES
      ('ca', '借款纠纷', 'active', 't', 't'), ('cb', '租赁合同纠纷', 'archived', 't', 't');
    INSERT INTO case_events (id, case_id, event_type, title, occurred_at, created_at, updated_at, status, source, backfilled) VALUES
      ('e1', 'ca', 'meeting', '当面交接', 't', 't', 't', 'confirmed', 'manual', 0);
    INSERT INTO materials (id, case_id, event_id, original_name, stored_path, media_type, media_kind, category, source, size_bytes, sha256, note, status, archived_at, last_checked_at) VALUES
      ('m7', 'ca', 'e1', '借条.jpg', 'attachments/ca/m7', 'x', 'image', '证据', 'file', 1, 'h', '', 'archived', '2024-03-01T00:00:00.000Z', 't'),
      ('m2', 'ca', NULL, '合同.pdf', 'attachments/ca/m2', 'x', 'pdf', '合同', 'file', 1, 'h', '', 'missing', '2024-03-05T00:00:00.000Z', 't'),
      ('m9', 'cb', NULL, '收据.png', 'attachments/cb/m9', 'x', 'image', '证据', 'file', 1, 'h', '押金', 'archived', '2024-03-05T00:00:00.000Z', 't'),
      ('m1', 'ca', NULL, '转账记录.pdf', 'attachments/ca/m1', 'x', 'pdf', '证据', 'file', 1, 'h', '借款', 'archived', '2024-03-31T23:59:59.999Z', 't'),
      ('m5', 'cb', NULL, '租赁合同.docx', 'attachments/cb/m5', 'x', 'document', '合同', 'file', 1, 'h', '', 'archived', '2024-02-29T23:59:59.999Z', 't'),
      ('m3', 'ca', 'e1', '借款合同.pdf', 'attachments/ca/m3', 'x', 'pdf', '合同', 'file', 1, 'h', '', 'archived', '2024-04-01T00:00:00.000Z', 't'),
      ('m8', 'cb', NULL, '照片.jpg', 'attachments/cb/m8', 'x', 'image', '证据', 'file', 1, 'h', '', 'archived', '2024-03-10T00:00:00.000Z', 't'),
      ('m4', 'ca', NULL, '笔录.pdf', 'attachments/ca/m4', 'x', 'pdf', '合同', 'file', 1, 'h', '', 'archived', '2024-03-10T00:00:00.000Z', 't'),
      ('m0', 'cb', NULL, '清单.xlsx', 'attachments/cb/m0', 'x', 'sheet', '合同', 'file', 1, 'h', '', 'archived', '2024-03-20T00:00:00.000Z', 't');
  )SQL");
}

// The filter with each of the five filters on or off as `mask` says (bit 0
// case, 1 category, 2 from, 3 to, 4 search); a filter that is off takes, in
// turn, each of the forms that switch it off.
json filter_of(unsigned mask, unsigned turn) {
  const auto on = [&](int filter) { return (mask >> filter & 1) != 0; };
  json filter = json::object();
  const auto text = [&](const char* key, bool is_on, const char* value) {
    if (is_on)
      filter[key] = value;
    else if (turn % 2 == 1)
      filter[key] = "\u3000 ";
  };
  put_optional_text(filter, "caseId", on(0), "ca", turn);
  text("category", on(1), " 合同 ");
  put_optional_text(filter, "from", on(2), kFrom, turn);
  put_optional_text(filter, "to", on(3), kTo, turn);
  text("query", on(4), "借款 ");
  return filter;
}

// The ids the reference statement lists for `filter`, its parameters made
// from the filter as the list's rules say.
std::vector<std::string> reference_ids(Connection& db, const json& filter) {
  const std::string query = trim(filter.value("query", ""));
  std::vector<std::string> ids;
  for (const SqlRow& row : testing::sql_rows(db, kListMaterialsSql, [&](Statement& statement) {
         statement.bind(":case_id", text_or_empty(filter, "caseId"))
             .bind(":category", trim(filter.value("category", "")))
             .bind(":from", text_or_empty(filter, "from"))
             .bind(":to", text_or_empty(filter, "to"))
             .bind(":query", query)
             .bind(":like", "%" + query + "%");
       }))
    ids.push_back(row.at(0).substr(2));
  return ids;
}

TEST(MaterialListForms, ListTheReferenceStatementsRowsForEveryCombinationOfFilters) {
  TestWorkspace workspace;
  add_materials(workspace);
  {
    // The edges are met: the month holds both bounds, and equal archive times.
    Connection db = workspace.db();
    const std::vector<std::string> month = reference_ids(db, {{"from", kFrom}, {"to", kTo}});
    EXPECT_EQ(month.size(), 7u);
    EXPECT_EQ(month.front(), "m1");
    EXPECT_EQ(month.back(), "m7");
  }
  testing::expect_lists_agree_with_reference(workspace, "material_list",
                                             testing::every_combination_of_filters(5, filter_of), reference_ids);
}

TEST(MaterialListForms, ReadOneCaseThroughItsIndexAndEveryCaseFromTheTable) {
  TestWorkspace workspace;
  add_materials(workspace);
  Connection db = workspace.db();
  struct Case {
    const char* what;
    MaterialFilter filter;
    const char* reads_materials;
  };
  const std::vector<Case> cases = {
      {"one case",
       {"ca", "", "", std::nullopt, std::nullopt},
       "SEARCH m USING INDEX idx_materials_case_time (case_id=?)"},
      {"a period of one case",
       {"ca", "借款", "合同", kFrom, kTo},
       "SEARCH m USING INDEX idx_materials_case_time (case_id=? AND archived_at>? AND archived_at<?)"},
      {"every case", {std::nullopt, "", "", std::nullopt, std::nullopt}, "SCAN m"},
      {"a search and a period of every case", {std::nullopt, "借款", "", kFrom, kTo}, "SCAN m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> plan =
        testing::query_plan(db, list_materials_sql(c.filter),
                            [&](Statement& statement) { bind_material_list(statement, c.filter); });
    EXPECT_EQ(testing::plan_line(plan, "m"), c.reads_materials);
  }
}

}  // namespace
}  // namespace qinghe
