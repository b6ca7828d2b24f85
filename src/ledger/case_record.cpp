/*
 * Builds the load-by-id statement from the shared case select list and reads a row's sixteen
 * columns into an owned or borrowed record. It also writes those fields as JSON keys and answers
 * the two case lookups. load_case runs kLoadCaseSql and turns its first row into a record through
 * read_case_row, and ensure_case_active calls load_case and then refuses any status but "active".
 * The column indexes in read_case_columns follow the order of kCaseColumns, so the two must change
 * together.
 */
#include "ledger/case_record.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "util/text.h"

namespace qinghe {

namespace {
constexpr std::string_view kSelect = "SELECT ";
constexpr std::string_view kById = " FROM cases c WHERE c.id = ?1";
}  // namespace
// Joins the select keyword, kCaseColumns and the id condition into one text, so the load reads its
// columns in the order read_case_columns expects.
const std::string_view kLoadCaseSql = joined_sql<kSelect, kCaseColumns, kById>;

template <class Text>
BasicCaseRecord<Text> read_case_columns(Statement& row) {
  BasicCaseRecord<Text> record;
  record.id = row.text_as<Text>(0);
  record.title = row.text_as<Text>(1);
  record.case_number = row.text_as<Text>(2);
  record.cause = row.text_as<Text>(3);
  record.stage = row.text_as<Text>(4);
  record.representation = row.text_as<Text>(5);
  record.client_name = row.text_as<Text>(6);
  record.opponent_name = row.text_as<Text>(7);
  record.court = row.text_as<Text>(8);
  record.lawyer = row.text_as<Text>(9);
  // Column 10 is the one column not read as text; it is read as an optional integer.
  record.amount_cents = row.optional_integer(10);
  record.commissioned_on = row.text_as<Text>(11);
  record.summary = row.text_as<Text>(12);
  record.status = row.text_as<Text>(13);
  record.created_at = row.text_as<Text>(14);
  record.updated_at = row.text_as<Text>(15);
  return record;
}
// Explicit instantiations for the two record types the header names; these are the only Text types
// defined for this template.
template CaseRecord read_case_columns<std::string>(Statement&);
template CaseRecordView read_case_columns<std::string_view>(Statement&);

template <class Text>
void write_case_record_fields(JsonWriter& out, const BasicCaseRecord<Text>& record) {
  out.field("id", record.id)
      .field("title", record.title)
      .field("caseNumber", record.case_number)
      .field("cause", record.cause)
      .field("stage", record.stage)
      .field("representation", record.representation)
      .field("clientName", record.client_name)
      .field("opponentName", record.opponent_name)
      .field("court", record.court)
      .field("lawyer", record.lawyer)
      .field("amountCents", record.amount_cents)
      .field("commissionedOn", record.commissioned_on)
      .field("summary", record.summary)
      .field("status", record.status)
      .field("createdAt", record.created_at)
      .field("updatedAt", record.updated_at);
}
template void write_case_record_fields(JsonWriter&, const CaseRecord&);
template void write_case_record_fields(JsonWriter&, const CaseRecordView&);

Result<CaseRecord> load_case(Connection& db, std::string_view case_id) {
  Statement statement = TRY(db.prepare(kLoadCaseSql));
  statement.bind(1, case_id);
  // An empty result from first_row means no row had the id, which becomes NotFound with the id as
  // passed.
  auto row = TRY(first_row(statement, read_case_row));
  if (!row) return AppError::not_found(std::string(kCaseNotFoundEntity), std::string(case_id));
  return std::move(*row);
}

Result<CaseRecord> ensure_case_active(Connection& db, std::string_view case_id) {
  CaseRecord record = TRY(load_case(db, case_id));
  // The comparison is exact, so every status other than "active" is refused as Conflict.
  if (record.status != "active") return AppError::conflict(std::string(kCaseArchivedMessage));
  return record;
}

}  // namespace qinghe
