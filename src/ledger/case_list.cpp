#include "ledger/case_list.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "util/text.h"

namespace qinghe {

namespace {

// The filter and the order, the same in both forms of the list.
constexpr std::string_view kListCasesFilterAndOrder =
    "WHERE (:include_archived = 1 OR c.status = 'active') "
    "AND (:stage = '' OR c.stage = :stage) "
    "AND (:query = '' OR c.title LIKE :like ESCAPE '\\' "
    "OR c.case_number LIKE :like ESCAPE '\\' "
    "OR c.client_name LIKE :like ESCAPE '\\' "
    "OR c.opponent_name LIKE :like ESCAPE '\\' "
    "OR c.cause LIKE :like ESCAPE '\\') "
    "ORDER BY c.updated_at DESC";

constexpr std::string_view kSelect = "SELECT ";
constexpr std::string_view kCountedCaseByCase =
    ", "
    "(SELECT COUNT(*) FROM case_parties p WHERE p.case_id = c.id), "
    "(SELECT COUNT(*) FROM case_events e WHERE e.case_id = c.id), "
    "(SELECT COUNT(*) FROM materials m WHERE m.case_id = c.id AND m.status = 'archived'), "
    "(SELECT COUNT(*) FROM task_deadlines t WHERE t.case_id = c.id AND t.status = 'open'), "
    "(SELECT MIN(t.due_at) FROM task_deadlines t WHERE t.case_id = c.id AND t.status = 'open') "
    "FROM cases c ";

// Each table is read once from end to end and counted per case; a case without
// rows there has no group, hence the COALESCE to 0 (and NULL for the due
// time, as MIN over no rows gives). The materials and tasks are read straight
// from their tables: through an index on the case, every row would be looked
// up once more for its status. The cases are still scanned first and in the
// same order, so the sort meets the same rows in the same sequence and equal
// update times keep the order the per-case form gives them.
constexpr std::string_view kCountedInOnePass =
    ", COALESCE(p.n, 0), COALESCE(e.n, 0), COALESCE(m.n, 0), COALESCE(t.n, 0), t.next_due_at "
    "FROM cases c "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n FROM case_parties GROUP BY case_id) p ON p.case_id = c.id "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n FROM case_events GROUP BY case_id) e ON e.case_id = c.id "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n FROM materials NOT INDEXED WHERE status = 'archived' "
    "GROUP BY case_id) m ON m.case_id = c.id "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n, MIN(due_at) AS next_due_at FROM task_deadlines NOT INDEXED "
    "WHERE status = 'open' GROUP BY case_id) t ON t.case_id = c.id ";

}  // namespace

const std::string_view kListCasesSql = joined_sql<kSelect, kCaseColumns, kCountedCaseByCase, kListCasesFilterAndOrder>;
const std::string_view kListAllCasesSql =
    joined_sql<kSelect, kCaseColumns, kCountedInOnePass, kListCasesFilterAndOrder>;

namespace {

template <class Text>
BasicCaseSummary<Text> read_case_summary(Statement& row) {
  BasicCaseSummary<Text> summary;
  summary.record = read_case_columns<Text>(row);
  // The list's own columns follow the case's, in the order both forms select them.
  constexpr int kFirst = kCaseColumnCount;
  summary.party_count = row.integer(kFirst);
  summary.figures = {row.integer(kFirst + 1), row.integer(kFirst + 2), row.integer(kFirst + 3),
                     row.optional_text_as<Text>(kFirst + 4)};
  return summary;
}

// Runs the list and hands each row to `use`, read as BasicCaseSummary<Text>;
// a column of another storage type ends it with Db.
template <class Text, class Use>
Status each_listed_case(Connection& db, const CaseFilter& filter, Use use) {
  const std::string_view query = trim_view(filter.query);
  const std::string_view stage = trim_view(filter.stage);
  Statement statement = TRY(db.prepare(list_cases_sql(query, stage)));
  statement.bind(":include_archived", filter.include_archived ? 1 : 0)
      .bind(":stage", stage)
      .bind(":query", query)
      .bind(":like", case_search_pattern(query));
  while (TRY(statement.step())) {
    BasicCaseSummary<Text> summary = read_case_summary<Text>(statement);
    TRY(statement.column_status());
    use(std::move(summary));
  }
  return {};
}

}  // namespace

std::string_view list_cases_sql(std::string_view query, std::string_view stage) {
  return query.empty() && stage.empty() ? kListAllCasesSql : kListCasesSql;
}

std::string case_search_pattern(std::string_view query) {
  std::string pattern = "%";
  for (const char c : query) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

Status write_case_list(Connection& db, const CaseFilter& filter, JsonWriter& out) {
  out.begin_array();
  TRY(each_listed_case<std::string_view>(db, filter, [&](const BasicCaseSummary<std::string_view>& summary) {
    out.begin_object();
    write_case_record_fields(out, summary.record);
    out.field("partyCount", summary.party_count);
    write_case_figures(out, summary.figures);
    out.end_object();
  }));
  out.end_array();
  return {};
}

}  // namespace qinghe
