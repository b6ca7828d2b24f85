#include "ledger/case_list.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "util/text.h"

namespace qinghe {

namespace {

constexpr std::string_view kSelect = "SELECT ";
constexpr std::string_view kFiguresAndConditions =
    ", "
    "(SELECT COUNT(*) FROM case_parties p WHERE p.case_id = c.id), "
    "(SELECT COUNT(*) FROM case_events e WHERE e.case_id = c.id), "
    "(SELECT COUNT(*) FROM materials m WHERE m.case_id = c.id AND m.status = 'archived'), "
    "(SELECT COUNT(*) FROM task_deadlines t WHERE t.case_id = c.id AND t.status = 'open'), "
    "(SELECT MIN(t.due_at) FROM task_deadlines t WHERE t.case_id = c.id AND t.status = 'open') "
    "FROM cases c "
    "WHERE (:include_archived = 1 OR c.status = 'active') "
    "AND (:stage = '' OR c.stage = :stage) "
    "AND (:query = '' OR c.title LIKE :like ESCAPE '\\' "
    "OR c.case_number LIKE :like ESCAPE '\\' "
    "OR c.client_name LIKE :like ESCAPE '\\' "
    "OR c.opponent_name LIKE :like ESCAPE '\\' "
    "OR c.cause LIKE :like ESCAPE '\\') "
    "ORDER BY c.updated_at DESC";

}  // namespace

const std::string_view kListCasesSql = joined_sql<kSelect, kCaseColumns, kFiguresAndConditions>;

namespace {

template <class Text>
BasicCaseSummary<Text> read_case_summary(Statement& row) {
  BasicCaseSummary<Text> summary;
  summary.record = read_case_columns<Text>(row);
  summary.party_count = row.integer(16);
  summary.figures = {row.integer(17), row.integer(18), row.integer(19), row.optional_text_as<Text>(20)};
  return summary;
}

// Runs the list and hands each row to `use`, read as BasicCaseSummary<Text>;
// a column of another storage type ends it with Db.
template <class Text, class Use>
Status each_listed_case(Connection& db, const CaseFilter& filter, Use use) {
  const std::string_view query = trim_view(filter.query);
  const std::string_view stage = trim_view(filter.stage);
  Statement statement = TRY(db.prepare(kListCasesSql));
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
