#include "ledger/case_list.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "ledger/list_forms.h"
#include "util/text.h"

namespace qinghe {

namespace {

// The list's reference statement counts each listed case's rows one case at a
// time, with every filter a fixed condition that its parameter switches off.
constexpr std::string_view kSelect = "SELECT ";
constexpr std::string_view kCountedCaseByCase =
    ", "
    "(SELECT COUNT(*) FROM case_parties p WHERE p.case_id = c.id), "
    "(SELECT COUNT(*) FROM case_events e WHERE e.case_id = c.id), "
    "(SELECT COUNT(*) FROM materials m WHERE m.case_id = c.id AND m.status = 'archived'), "
    "(SELECT COUNT(*) FROM task_deadlines t WHERE t.case_id = c.id AND t.status = 'open'), "
    "(SELECT MIN(t.due_at) FROM task_deadlines t WHERE t.case_id = c.id AND t.status = 'open') "
    "FROM cases c";
constexpr std::string_view kReferenceFilter =
    " WHERE (:include_archived = 1 OR c.status = 'active') "
    "AND (:stage = '' OR c.stage = :stage) "
    "AND (:query = '' OR c.title LIKE :like ESCAPE '\\' "
    "OR c.case_number LIKE :like ESCAPE '\\' "
    "OR c.client_name LIKE :like ESCAPE '\\' "
    "OR c.opponent_name LIKE :like ESCAPE '\\' "
    "OR c.cause LIKE :like ESCAPE '\\')";
constexpr std::string_view kOrder = " ORDER BY c.updated_at DESC";

// The list runs it in one of two families of forms, each with the
// switched-on filters written out (list_forms.h). A search or a stage usually
// lists a few cases: the table is read front to back and the few sorted (NOT
// INDEXED: through the (status, updated_at) index every active case would be
// looked up by its row), and their figures are counted case by case. Their
// open tasks are read through the case's index: SQLite plans "t.case_id =
// c.id AND t.status = 'open'" through either index alike, and through the
// (status, due_at) one every listed case would read the open tasks of the
// whole workspace.
constexpr std::string_view kCountedCaseByCaseThroughTheCase =
    ", "
    "(SELECT COUNT(*) FROM case_parties p WHERE p.case_id = c.id), "
    "(SELECT COUNT(*) FROM case_events e WHERE e.case_id = c.id), "
    "(SELECT COUNT(*) FROM materials m WHERE m.case_id = c.id AND m.status = 'archived'), "
    "(SELECT COUNT(*) FROM task_deadlines t INDEXED BY idx_tasks_case_due WHERE t.case_id = c.id "
    "AND t.status = 'open'), "
    "(SELECT MIN(t.due_at) FROM task_deadlines t INDEXED BY idx_tasks_case_due WHERE t.case_id = c.id "
    "AND t.status = 'open') "
    "FROM cases c NOT INDEXED";

// With neither a search nor a stage, the list holds every case (or every
// active one, which the (status, updated_at) index gives newest first, without
// a sort): each table is read once from end to end and counted per case;
// a case without rows there has no group, hence the COALESCE to 0 (and NULL
// for the due time, as MIN over no rows gives). The materials and tasks are
// read straight from their tables: through an index on the case, every row
// would be looked up once more for its status.
constexpr std::string_view kCountedInOnePass =
    ", COALESCE(p.n, 0), COALESCE(e.n, 0), COALESCE(m.n, 0), COALESCE(t.n, 0), t.next_due_at "
    "FROM cases c "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n FROM case_parties GROUP BY case_id) p ON p.case_id = c.id "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n FROM case_events GROUP BY case_id) e ON e.case_id = c.id "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n FROM materials NOT INDEXED WHERE status = 'archived' "
    "GROUP BY case_id) m ON m.case_id = c.id "
    "LEFT JOIN (SELECT case_id, COUNT(*) AS n, MIN(due_at) AS next_due_at FROM task_deadlines NOT INDEXED "
    "WHERE status = 'open' GROUP BY case_id) t ON t.case_id = c.id";

constexpr std::string_view kActiveOnly = "c.status = 'active'";
constexpr std::string_view kOfStage = "c.stage = :stage";
constexpr std::string_view kSearched =
    "(c.title LIKE :like ESCAPE '\\' "
    "OR c.case_number LIKE :like ESCAPE '\\' "
    "OR c.client_name LIKE :like ESCAPE '\\' "
    "OR c.opponent_name LIKE :like ESCAPE '\\' "
    "OR c.cause LIKE :like ESCAPE '\\')";

constexpr std::string_view kSomeCasesHead = joined_sql<kSelect, kCaseColumns, kCountedCaseByCaseThroughTheCase>;
constexpr std::string_view kEveryCaseHead = joined_sql<kSelect, kCaseColumns, kCountedInOnePass>;
using SomeCasesForms =
    ListForms<kSomeCasesHead, kOrder, OptionalFilter<kActiveOnly>, OptionalFilter<kOfStage>, OptionalFilter<kSearched>>;
using EveryCaseForms = ListForms<kEveryCaseHead, kOrder, OptionalFilter<kActiveOnly>>;

}  // namespace

const std::string_view kListCasesSql = joined_sql<kSelect, kCaseColumns, kCountedCaseByCase, kReferenceFilter, kOrder>;

std::string_view list_cases_sql(const CaseFilter& filter) {
  const std::size_t active_only = filter.include_archived ? 0 : 1;
  const std::string_view query = trim_view(filter.query);
  const std::string_view stage = trim_view(filter.stage);
  if (query.empty() && stage.empty()) return EveryCaseForms::text({active_only});
  return SomeCasesForms::text({active_only, !stage.empty(), !query.empty()});
}

void bind_case_list(Statement& statement, const CaseFilter& filter) {
  const std::string_view query = trim_view(filter.query);
  const std::string_view stage = trim_view(filter.stage);
  if (!stage.empty()) statement.bind(":stage", stage);
  if (!query.empty()) statement.bind(":like", case_search_pattern(query));
}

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
  Statement statement = TRY(db.prepare(list_cases_sql(filter)));
  bind_case_list(statement, filter);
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
