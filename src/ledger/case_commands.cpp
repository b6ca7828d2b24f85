// The bodies of the case and party commands: each runs one ledger operation
// on the command's connection and writes its record as the reply.

#include "ledger/case_detail.h"
#include "ledger/case_list.h"
#include "ledger/case_writes.h"
#include "ledger/ledger_commands.h"
#include "ledger/parties.h"

namespace qinghe::bodies {
namespace {

// Writes the CaseDetail that a write returns, so create, update, archive and restore reply in one
// shared form.
std::string detail_text(const CaseDetail& detail) {
  JsonWriter out;
  write_case_detail(out, detail);
  return out.take();
}

}  // namespace

// Writes the list straight into the writer. If write_case_list fails partway, the half-written
// text is dropped and only the error is returned.
Result<std::string> case_list(const DatabaseContext& context, const FilterArguments<CaseFilter>& arguments) {
  JsonWriter out;
  TRY(write_case_list(context.db(), arguments.filter, out));
  return out.take();
}

// Loads the case and writes it in one call. An error from load_case or load_case_detail passes
// through unchanged.
Result<std::string> case_get(const DatabaseContext& context, const CaseIdArguments& arguments) {
  return case_detail_reply(context.db(), arguments.case_id);
}

// The detail is written only on success. TRY returns create_case's error without building any
// reply text.
Result<std::string> case_create(const DatabaseContext& context, const InputArguments<CaseInput>& arguments) {
  return detail_text(TRY(create_case(context.db(), arguments.input)));
}

Result<std::string> case_update(const DatabaseContext& context, const CaseUpdateArguments& arguments) {
  return detail_text(TRY(update_case(context.db(), arguments.case_id, arguments.input)));
}

Result<std::string> case_archive(const DatabaseContext& context, const CaseIdArguments& arguments) {
  return detail_text(TRY(archive_case(context.db(), arguments.case_id)));
}

Result<std::string> case_restore(const DatabaseContext& context, const CaseIdArguments& arguments) {
  return detail_text(TRY(restore_case(context.db(), arguments.case_id)));
}

// Replies with the Party that save_party returns, not with the input, written as one object.
Result<std::string> party_save(const DatabaseContext& context, const InputArguments<PartyInput>& arguments) {
  const Party party = TRY(save_party(context.db(), arguments.input));
  JsonWriter out;
  write_party(out, party);
  return out.take();
}

Result<std::string> party_delete(const DatabaseContext& context, const PartyIdArguments& arguments) {
  TRY(delete_party(context.db(), arguments.party_id));
  // A deletion has no record to return, so the reply is the JSON literal null.
  return std::string("null");
}

}  // namespace qinghe::bodies
