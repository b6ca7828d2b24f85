// The bodies of the work-record commands: list a case's records, save one.

#include "ledger/ledger_commands.h"
#include "ledger/work_records.h"

namespace qinghe::bodies {

Result<std::string> work_record_list(const DatabaseContext& context, const CaseIdArguments& arguments) {
  JsonWriter out;
  TRY(write_work_record_list(context.db(), arguments.case_id, out));
  return out.take();
}

Result<std::string> work_record_save(const DatabaseContext& context, const InputArguments<WorkRecordInput>& arguments) {
  const WorkRecord record = TRY(save_work_record(context.db(), arguments.input));
  JsonWriter out;
  write_work_record(out, record);
  return out.take();
}

}  // namespace qinghe::bodies
