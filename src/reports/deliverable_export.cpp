#include "reports/deliverable_export.h"

#include <algorithm>

#include "db/transaction.h"
#include "reports/deliverable_record.h"
#include "reports/deliverable_sql.h"
#include "reports/docx_package.h"
#include "reports/export_file.h"
#include "reports/labels.h"
#include "reports/vocabularies.h"
#include "util/checks.h"
#include "util/file_names.h"
#include "util/fs.h"
#include "util/json_writer.h"
#include "util/temporaries_lock.h"
#include "util/text.h"
#include "util/time.h"
#include "util/workspace_layout.h"

namespace qinghe {

const std::string_view kRecordExportSql = "UPDATE deliverables SET exported_at = ?2, export_path = ?3 WHERE id = ?1";

namespace {

Result<std::string> chosen_format(std::string_view requested, const Deliverable& deliverable) {
  const std::string_view trimmed = trim_view(requested);
  std::string format(trimmed.empty() ? std::string_view(deliverable.format) : trimmed);
  TRY(check_allowed(kExportFormatLabel, format, kExportFormats));
  return format;
}

Result<std::string> export_content(std::string_view format, const Deliverable& deliverable) {
  if (format == "docx") return build_docx(deliverable.body);
  return deliverable.body;
}

Status record_export(Connection& db, std::string_view deliverable_id, std::string_view path) {
  Statement update = TRY(db.prepare(kRecordExportSql));
  update.bind(1, deliverable_id).bind(2, now_timestamp()).bind(3, path);
  TRY(update.run());
  if (db.changes() == 0) {
    return AppError::not_found(std::string(kDeliverableNotFoundEntity), std::string(deliverable_id));
  }
  return {};
}

}  // namespace

std::vector<std::string> export_file_names(std::string_view case_title, std::string_view kind, std::int64_t version,
                                           std::string_view extension) {
  const std::string tail = format_text("-{}-v{}", {deliverable_kind_label(kind), decimal_text(version)});
  std::string base = std::string(case_title) + tail;
  // The name is made, not picked from a path: a slash in the case title (two
  // parties, "甲公司/乙公司") becomes "_" like every other forbidden character
  // instead of cutting the name to what follows it.
  std::ranges::replace(base, '/', '_');
  // The tail holds no forbidden character and ends in a digit, so the rules
  // leave it as it is: what comes before it is the title made safe.
  const std::string name = clean_file_name(base);
  const std::string_view title =
      name.ends_with(tail) ? std::string_view(name).substr(0, name.size() - tail.size()) : std::string_view();
  return export_file_candidates(title, tail, extension);
}

Result<ExportResult> export_deliverable(Connection& db, std::string_view root, std::string_view deliverable_id,
                                        std::string_view format_argument) {
  const Deliverable deliverable = TRY(load_deliverable(db, deliverable_id));
  const std::string format = TRY(chosen_format(format_argument, deliverable));
  const std::string folder = WorkspaceLayout(root).exports;
  TRY(create_folder_all(folder));
  const std::vector<std::string> names = export_file_names(deliverable.case_title, deliverable.kind,
                                                           deliverable.version, format == "docx" ? "docx" : "md");
  const std::string content = TRY(export_content(format, deliverable));

  // Keeps the start-up sweep of another process away from the temporary file.
  const TemporariesLock in_progress = TRY(TemporariesLock::share(root));
  PendingExport file = TRY(PendingExport::write(folder, content));
  // The free name is chosen, taken and recorded as one step for every
  // process of this workspace; the file is taken back unless the record
  // commits.
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  const std::string name = TRY(file.publish(names));
  ExportResult result{join_path(folder, name), format, folder};
  TRY(record_export(db, deliverable_id, result.path));
  TRY(transaction.commit());
  file.keep();
  return result;
}

std::string serialize_export_result(const ExportResult& result) {
  JsonWriter out;
  out.begin_object()
      .field("path", result.path)
      .field("format", result.format)
      .field("directory", result.directory)
      .end_object();
  return out.take();
}

}  // namespace qinghe
