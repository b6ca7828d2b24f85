// report_preview: a generated deliverable for the lawyer to review; nothing is written.

#include "commands/command_bodies.h"
#include "reports/report_generation.h"

namespace qinghe::bodies {

Result<std::string> report_preview(const CommandContext& context, const InputArguments<ReportPreviewInput>& arguments) {
  const ReportPreview preview = TRY(generate_report(context.db(), arguments.input));
  JsonWriter out;
  write_report_preview(out, preview);
  return out.take();
}

}  // namespace qinghe::bodies
