// The bodies of the work-record commands: list a case's records, save one.

#include "commands/command_bodies.h"
#include "ledger/work_records.h"

namespace qinghe::bodies {

Result<std::string> work_record_list(const CommandContext& context) {
  JsonWriter out;
  TRY(write_work_record_list(context.db(), context.text(0), out));
  return out.take();
}

Result<std::string> work_record_save(const CommandContext& context) {
  const WorkRecord record = TRY(save_work_record(context.db(), context.record<WorkRecordInput>(0)));
  JsonWriter out;
  write_work_record(out, record);
  return out.take();
}

}  // namespace qinghe::bodies
