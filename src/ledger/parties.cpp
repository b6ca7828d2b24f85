/*
 * Reads and writes rows of case_parties. save_party checks the case and the fields, then runs
 * either the insert or the update with the same eight bindings. The writes and delete_party then
 * consult db.changes() or read the row back through load_party, so a caller gets the row as stored
 * or NotFound 当事人.
 */
#include "ledger/parties.h"

#include "db/sql_text.h"
#include "ledger/ledger_sql.h"
#include "util/checks.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {

namespace {
constexpr std::string_view kById = " FROM case_parties WHERE id = ?1";
}  // namespace
const std::string_view kLoadPartySql = joined_sql<kPartySelect, kById>;
// case_id in the WHERE makes an id of another case's party match no row, which save_party turns
// into NotFound instead of moving the party.
const std::string_view kUpdatePartySql =
    "UPDATE case_parties SET name = ?3, role = ?4, phone = ?5, organization = ?6, "
    "note = ?7, updated_at = ?8 "
    "WHERE id = ?1 AND case_id = ?2";
// ?8 fills both created_at and updated_at, so a new party's two times are equal.
const std::string_view kInsertPartySql =
    "INSERT INTO case_parties (id, case_id, name, role, phone, organization, note, "
    "created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)";
const std::string_view kDeletePartySql = "DELETE FROM case_parties WHERE id = ?1";

namespace {

AppError party_not_found(std::string_view party_id) {
  return AppError::not_found(std::string(kPartyNotFoundEntity), std::string(party_id));
}

}  // namespace

Result<Party> load_party(Connection& db, std::string_view party_id) {
  Statement statement = TRY(db.prepare(kLoadPartySql));
  statement.bind(1, party_id);
  auto party = TRY(first_row(statement, read_party_row));
  if (!party) return party_not_found(party_id);
  return std::move(*party);
}

Result<Party> save_party(Connection& db, const PartyInput& input) {
  // Only the case's existence is checked, not whether it is archived.
  TRY(load_case(db, input.case_id));
  TRY(check_allowed("当事人角色", input.role, kPartyRoles));
  const std::string name = TRY(required_text("姓名或名称", input.name));
  const std::string_view phone = trim_view(input.phone);
  const std::string_view organization = trim_view(input.organization);
  const std::string_view note = trim_view(input.note);
  const std::string now = now_timestamp();

  // An empty id counts as none, so the party is inserted under new_id().
  const bool updating = input.id && !input.id->empty();
  const std::string party_id = updating ? *input.id : new_id();
  Statement write = TRY(db.prepare(updating ? kUpdatePartySql : kInsertPartySql));
  write.bind(1, party_id)
      .bind(2, input.case_id)
      .bind(3, name)
      .bind(4, input.role)
      .bind(5, phone)
      .bind(6, organization)
      .bind(7, note)
      .bind(8, now);
  TRY(write.run());
  // A successful insert adds a row, so only an update checks changes(); zero means no party with
  // this id in this case.
  if (updating && db.changes() == 0) return party_not_found(party_id);
  return load_party(db, party_id);
}

Status delete_party(Connection& db, std::string_view party_id) {
  Statement statement = TRY(db.prepare(kDeletePartySql));
  statement.bind(1, party_id);
  TRY(statement.run());
  // Deleting an unknown id is reported: zero changed rows becomes NotFound.
  if (db.changes() == 0) return party_not_found(party_id);
  return {};
}

}  // namespace qinghe
