#include "ledger/case_list.h"

#include "util/text.h"

namespace qinghe {
namespace {

const std::string kListCasesSql = fill(
    "SELECT {}, "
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
    "ORDER BY c.updated_at DESC",
    {kCaseColumns});

CaseSummary read_case_summary_row(Statement& row) {
  CaseSummary summary;
  summary.record = read_case_row(row);
  summary.party_count = row.integer(16);
  summary.figures = CaseFigures{row.integer(17), row.integer(18), row.integer(19), row.optional_text(20)};
  return summary;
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

Result<std::vector<CaseSummary>> list_cases(Connection& db, const CaseFilter& filter) {
  const std::string_view query = trim_view(filter.query);
  const std::string_view stage = trim_view(filter.stage);
  Statement statement = TRY(db.prepare(kListCasesSql));
  statement.bind(":include_archived", filter.include_archived ? 1 : 0)
      .bind(":stage", stage)
      .bind(":query", query)
      .bind(":like", case_search_pattern(query));
  return collect_rows(statement, read_case_summary_row);
}

void write_case_summary(JsonWriter& out, const CaseSummary& summary) {
  out.begin_object();
  write_case_record_fields(out, summary.record);
  out.field("partyCount", summary.party_count)
      .field("eventCount", summary.figures.event_count)
      .field("materialCount", summary.figures.material_count)
      .field("openTaskCount", summary.figures.open_task_count)
      .field("nextDueAt", summary.figures.next_due_at)
      .end_object();
}

}  // namespace qinghe
