// report_save, report_list, report_get and report_export: saved deliverable
// versions and their export.

#include "commands/command_bodies.h"
#include "reports/deliverable_export.h"
#include "reports/deliverable_record.h"
#include "reports/deliverable_versions.h"
#include "util/json_writer.h"

namespace qinghe::bodies {

// Saves record argument 0 as a new version and answers the row as read back, so the reply carries
// the number the database assigned and the case's current title.
Result<std::string> report_save(const CommandContext& context) {
  const Deliverable saved = TRY(save_deliverable(context.db(), context.record<ReportSaveInput>(0)));
  return serialize_deliverable(saved);
}

Result<std::string> report_list(const CommandContext& context) {
  JsonWriter out;
  // Text argument 0 is the case id. When it is empty, every case's versions are listed. Rows go
  // into the array one by one as the statement steps.
  TRY(write_deliverable_list(context.db(), context.text(0), out));
  return out.take();
}

Result<std::string> report_get(const CommandContext& context) {
  const Deliverable deliverable = TRY(load_deliverable(context.db(), context.text(0)));
  return serialize_deliverable(deliverable);
}

Result<std::string> report_export(const CommandContext& context) {
  // Text 0 is the deliverable id and text 1 the format. A blank format takes the format stored on
  // the version.
  const ExportResult result = TRY(export_deliverable(context.db(), context.root(), context.text(0), context.text(1)));
  return serialize_export_result(result);
}

}  // namespace qinghe::bodies
