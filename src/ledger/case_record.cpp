#include "ledger/case_record.h"

#include "util/text.h"

namespace qinghe {
namespace {

const std::string kLoadCaseSql = fill("SELECT {} FROM cases c WHERE c.id = ?1", {kCaseColumns});

}  // namespace

CaseRecord read_case_row(Statement& row) {
  CaseRecord record;
  record.id = row.text(0);
  record.title = row.text(1);
  record.case_number = row.text(2);
  record.cause = row.text(3);
  record.stage = row.text(4);
  record.representation = row.text(5);
  record.client_name = row.text(6);
  record.opponent_name = row.text(7);
  record.court = row.text(8);
  record.lawyer = row.text(9);
  record.amount_cents = row.optional_integer(10);
  record.commissioned_on = row.text(11);
  record.summary = row.text(12);
  record.status = row.text(13);
  record.created_at = row.text(14);
  record.updated_at = row.text(15);
  return record;
}

void write_case_record_fields(JsonWriter& out, const CaseRecord& record) {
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

Result<CaseRecord> load_case(Connection& db, std::string_view case_id) {
  Statement statement = TRY(db.prepare(kLoadCaseSql));
  statement.bind(1, case_id);
  auto row = TRY(first_row(statement, read_case_row));
  if (!row) return std::unexpected(AppError::not_found(std::string(kCaseNotFoundEntity), std::string(case_id)));
  return std::move(*row);
}

Result<CaseRecord> ensure_case_active(Connection& db, std::string_view case_id) {
  CaseRecord record = TRY(load_case(db, case_id));
  if (record.status != "active") return std::unexpected(AppError::conflict(std::string(kCaseArchivedMessage)));
  return record;
}

}  // namespace qinghe
