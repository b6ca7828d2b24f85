// The five report commands: report_preview generates a deliverable for the
// lawyer to review and writes nothing; report_save, report_list, report_get
// and report_export keep its versions and export them.

#include "reports/report_commands.h"

#include "reports/deliverable_export.h"
#include "reports/deliverable_record.h"
#include "reports/deliverable_versions.h"
#include "reports/report_generation.h"
#include "util/json_writer.h"

namespace qinghe::bodies {

// TRY returns before the writer is touched, so a failed generation produces only the error and
// never a partial reply.
Result<std::string> report_preview(const DatabaseContext& context,
                                   const InputArguments<ReportPreviewInput>& arguments) {
  const ReportPreview preview = TRY(generate_report(context.db(), arguments.input));
  JsonWriter out;
  write_report_preview(out, preview);
  return out.take();
}

Result<std::string> report_save(const DatabaseContext& context, const InputArguments<ReportSaveInput>& arguments) {
  const Deliverable saved = TRY(save_deliverable(context.db(), arguments.input));
  return serialize_deliverable(saved);
}

// The list is written straight into the writer; on a failure TRY returns early and the partly
// filled writer is discarded.
Result<std::string> report_list(const DatabaseContext& context, const CaseIdArguments& arguments) {
  JsonWriter out;
  TRY(write_deliverable_list(context.db(), arguments.case_id, out));
  return out.take();
}

// A failure to load, such as an unknown id, passes through unchanged as the command's error.
Result<std::string> report_get(const DatabaseContext& context, const DeliverableIdArguments& arguments) {
  const Deliverable deliverable = TRY(load_deliverable(context.db(), arguments.deliverable_id));
  return serialize_deliverable(deliverable);
}

// The only report command that passes context.root() as well as the database, alongside the
// requested format.
Result<std::string> report_export(const DatabaseContext& context, const ReportExportArguments& arguments) {
  const ExportResult result =
      TRY(export_deliverable(context.db(), context.root(), arguments.deliverable_id, arguments.format));
  return serialize_export_result(result);
}

}  // namespace qinghe::bodies
