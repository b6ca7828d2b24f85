/*
 * Loads a case's parties and its four figures through two statements bound to the case id, and
 * writes the result as one JSON object. load_case_detail first runs the parties query, ordered by
 * role rank and then by creation time. It then runs the figures query, whose scalar subqueries
 * yield a single row. case_detail_reply chains load_case into this and writes the text.
 */
#include "ledger/case_detail.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "util/text.h"

namespace qinghe {

namespace {

// The CASE gives client 0, opponent 1, contact 2 and any other role 3. For example, a court and a
// witness share rank 3 and are ordered only by created_at.
constexpr std::string_view kOfCaseInRoleOrder =
    " FROM case_parties WHERE case_id = ?1 "
    "ORDER BY CASE role WHEN 'client' THEN 0 WHEN 'opponent' THEN 1 WHEN 'contact' THEN 2 ELSE 3 END, created_at";

}  // namespace

// Joined at compile time, so the select list stays the same one whose column order read_party_row
// follows.
const std::string_view kCasePartiesSql = joined_sql<kPartySelect, kOfCaseInRoleOrder>;

// The case's open tasks are read through the case's index: SQLite plans
// "case_id = ?1 AND status = 'open'" through either index of the table alike,
// and through the (status, due_at) one it would read the open tasks of the
// whole workspace for one case. The same rows as without INDEXED BY.
const std::string_view kCaseFiguresSql =
    "SELECT (SELECT COUNT(*) FROM case_events WHERE case_id = ?1), "
    "(SELECT COUNT(*) FROM materials WHERE case_id = ?1 AND status = 'archived'), "
    "(SELECT COUNT(*) FROM task_deadlines INDEXED BY idx_tasks_case_due WHERE case_id = ?1 AND status = 'open'), "
    "(SELECT MIN(due_at) FROM task_deadlines INDEXED BY idx_tasks_case_due WHERE case_id = ?1 AND status = 'open')";

namespace {

CaseFigures read_figures_row(Statement& row) {
  // Columns 0–2 are COUNT subqueries. Column 3 is MIN(due_at), which is NULL when the case has no
  // open task, hence optional_text.
  return CaseFigures{row.integer(0), row.integer(1), row.integer(2), row.optional_text(3)};
}

}  // namespace

Party read_party_row(Statement& row) {
  // The indexes follow kPartySelect's order. Because all nine columns are text, a reordering would
  // not fail; it would only mismatch fields.
  return Party{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
               row.text(5), row.text(6), row.text(7), row.text(8)};
}

void write_party(JsonWriter& out, const Party& party) {
  out.begin_object()
      .field("id", party.id)
      .field("caseId", party.case_id)
      .field("name", party.name)
      .field("role", party.role)
      .field("phone", party.phone)
      .field("organization", party.organization)
      .field("note", party.note)
      .field("createdAt", party.created_at)
      .field("updatedAt", party.updated_at)
      .end_object();
}

Result<CaseDetail> load_case_detail(Connection& db, CaseRecord record) {
  Statement parties = TRY(db.prepare(kCasePartiesSql));
  parties.bind(1, record.id);
  std::vector<Party> party_rows = TRY(collect_rows(parties, read_party_row));

  Statement figures = TRY(db.prepare(kCaseFiguresSql));
  figures.bind(1, record.id);
  // The query has no FROM, so it yields one row. The zero-filled CaseFigures applies only if no
  // row comes back.
  auto figure_row = TRY(first_row(figures, read_figures_row));
  return CaseDetail{std::move(record), std::move(party_rows), figure_row.value_or(CaseFigures{})};
}

void write_case_detail(JsonWriter& out, const CaseDetail& detail) {
  out.begin_object();
  write_case_record_fields(out, detail.record);
  out.key("parties").begin_array();
  for (const Party& party : detail.parties) write_party(out, party);
  out.end_array();
  write_case_figures(out, detail.figures);
  out.end_object();
}

Result<std::string> case_detail_reply(Connection& db, std::string_view case_id) {
  // load_case runs first, so an unknown id fails before any party or figure statement is prepared.
  CaseRecord record = TRY(load_case(db, case_id));
  const CaseDetail detail = TRY(load_case_detail(db, std::move(record)));
  JsonWriter out;
  write_case_detail(out, detail);
  return out.take();
}

}  // namespace qinghe
