/*
 * Writes a case's own row and answers the case detail read back afterwards. create_case normalises
 * the input, then inserts the case and its client and opponent parties in one transaction, and
 * reloads. update_case checks that the case exists before normalising, rewrites the fields and
 * reloads. archive and restore share set_case_status, which changes only status and updated_at.
 * The insert and the update share parameter numbers ?2 to ?13 so that bind_case_fields serves
 * both; ?1 is the id and ?14 the timestamp.
 */
#include "ledger/case_writes.h"

#include "db/transaction.h"
#include "ledger/case_input.h"
#include "ledger/ledger_sql.h"
#include "util/ids.h"
#include "util/time.h"

namespace qinghe {

const std::string_view kInsertCaseSql =
    "INSERT INTO cases (id, title, case_number, cause, stage, representation, client_name, "
    "opponent_name, court, lawyer, amount_cents, commissioned_on, summary, status, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 'active', ?14, ?14)";
const std::string_view kInsertCasePartySql =
    "INSERT INTO case_parties (id, case_id, name, role, phone, organization, note, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, '', '', '', ?5, ?5)";
const std::string_view kUpdateCaseSql =
    "UPDATE cases SET title = ?2, case_number = ?3, cause = ?4, stage = ?5, "
    "representation = ?6, client_name = ?7, opponent_name = ?8, court = ?9, "
    "lawyer = ?10, amount_cents = ?11, commissioned_on = ?12, summary = ?13, "
    "updated_at = ?14 "
    "WHERE id = ?1";
const std::string_view kArchiveCaseSql = "UPDATE cases SET status = 'archived', updated_at = ?2 WHERE id = ?1";
const std::string_view kRestoreCaseSql = "UPDATE cases SET status = 'active', updated_at = ?2 WHERE id = ?1";

namespace {

// Binds ?2 … ?13 in CaseInput order, title to summary.
void bind_case_fields(Statement& statement, const CaseInput& input) {
  statement.bind(2, input.title)
      .bind(3, input.case_number)
      .bind(4, input.cause)
      .bind(5, input.stage)
      .bind(6, input.representation)
      .bind(7, input.client_name)
      .bind(8, input.opponent_name)
      .bind(9, input.court)
      .bind(10, input.lawyer)
      .bind(11, input.amount_cents)
      .bind(12, input.commissioned_on)
      .bind(13, input.summary);
}

AppError case_not_found(std::string_view case_id) {
  return AppError::not_found(std::string(kCaseNotFoundEntity), std::string(case_id));
}

Result<CaseDetail> reload_detail(Connection& db, std::string_view case_id) {
  CaseRecord record = TRY(load_case(db, case_id));
  return load_case_detail(db, std::move(record));
}

Status insert_named_party(Statement& insert, std::string_view case_id, std::string_view name, std::string_view role,
                          std::string_view now) {
  // An empty name adds no party, so a created case has zero, one or two parties.
  if (name.empty()) return {};
  // Each call rebinds all five parameters with a fresh id, which lets the one prepared statement
  // insert both parties.
  insert.bind(1, new_id()).bind(2, case_id).bind(3, name).bind(4, role).bind(5, now);
  return insert.run();
}

Result<CaseDetail> set_case_status(Connection& db, std::string_view sql, std::string_view case_id) {
  const std::string now = now_timestamp();
  Statement update = TRY(db.prepare(sql));
  update.bind(1, case_id).bind(2, now);
  TRY(update.run());
  // The status is set whatever it was before, so zero changed rows means no row matched the id.
  if (db.changes() == 0) return case_not_found(case_id);
  return reload_detail(db, case_id);
}

}  // namespace

Result<CaseDetail> create_case(Connection& db, const CaseInput& input) {
  const CaseInput normal = TRY(normalize_case_input(input));
  const std::string case_id = new_id();
  const std::string now = now_timestamp();
  {
    // The inner block ends the transaction before the detail is read back; a TRY failure here
    // returns before commit.
    Transaction transaction = TRY(Transaction::begin(db));
    Statement insert_case = TRY(db.prepare(kInsertCaseSql));
    insert_case.bind(1, case_id).bind(14, now);
    bind_case_fields(insert_case, normal);
    TRY(insert_case.run());

    Statement insert_party = TRY(db.prepare(kInsertCasePartySql));
    TRY(insert_named_party(insert_party, case_id, normal.client_name, "client", now));
    TRY(insert_named_party(insert_party, case_id, normal.opponent_name, "opponent", now));
    TRY(transaction.commit());
  }
  // Reading back after the commit answers the row as stored, with its status and timestamps.
  return reload_detail(db, case_id);
}

Result<CaseDetail> update_case(Connection& db, std::string_view case_id, const CaseInput& input) {
  // Looking the case up first makes a missing case NotFound even when the input would also fail
  // normalisation.
  TRY(load_case(db, case_id));
  const CaseInput normal = TRY(normalize_case_input(input));
  const std::string now = now_timestamp();
  Statement update = TRY(db.prepare(kUpdateCaseSql));
  update.bind(1, case_id).bind(14, now);
  bind_case_fields(update, normal);
  TRY(update.run());
  // This is checked again after the write, which covers a row removed between the lookup and the
  // update.
  if (db.changes() == 0) return case_not_found(case_id);
  return reload_detail(db, case_id);
}

Result<CaseDetail> archive_case(Connection& db, std::string_view case_id) {
  return set_case_status(db, kArchiveCaseSql, case_id);
}

Result<CaseDetail> restore_case(Connection& db, std::string_view case_id) {
  return set_case_status(db, kRestoreCaseSql, case_id);
}

}  // namespace qinghe
