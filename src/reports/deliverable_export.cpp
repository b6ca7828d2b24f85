#include "reports/deliverable_export.h"

#include <algorithm>

#include "app/temporaries_lock.h"
#include "app/workspace_setup.h"
#include "db/workspace_db.h"
#include "reports/deliverable_record.h"
#include "reports/deliverable_sql.h"
#include "reports/docx_package.h"
#include "reports/export_file.h"
#include "reports/labels.h"
#include "reports/vocabularies.h"
#include "util/checks.h"
#include "util/file_names.h"
#include "util/json_writer.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {

const std::string_view kRecordExportSql = "UPDATE deliverables SET exported_at = ?2, export_path = ?3 WHERE id = ?1";

namespace {

constexpr std::string_view kExportsFolder = "exports";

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
    return std::unexpected(
        AppError::not_found(std::string(kDeliverableNotFoundEntity), std::string(deliverable_id)));
  }
  return ok();
}

}  // namespace

std::string export_base_name(std::string_view case_title, std::string_view kind, std::int64_t version) {
  std::string base = fill("{}-{}-v{}", {case_title, deliverable_kind_label(kind), to_string_int(version)});
  // The name is made, not picked from a path: a slash in the case title (two
  // parties, "甲公司/乙公司") becomes "_" like every other forbidden character
  // instead of cutting the name to what follows it.
  std::ranges::replace(base, '/', '_');
  return safe_file_name(base);
}

Result<ExportResult> export_deliverable(Connection& db, std::string_view root, std::string_view deliverable_id,
                                        std::string_view format_argument) {
  const Deliverable deliverable = TRY(load_deliverable(db, deliverable_id));
  const std::string format = TRY(chosen_format(format_argument, deliverable));
  const std::string folder = join_path(root, kExportsFolder);
  TRY(create_folder_all(folder));

  const std::string base = export_base_name(deliverable.case_title, deliverable.kind, deliverable.version);
  const std::vector<std::string> candidates = export_file_candidates(base, format == "docx" ? "docx" : "md");
  const std::size_t free_index = TRY(first_free_candidate(folder, candidates));
  const std::string content = TRY(export_content(format, deliverable));
  std::string name;
  {
    // Keeps the start-up sweep of another process away from the temporary file.
    const TemporariesLock in_progress = TRY(TemporariesLock::share(root));
    name = TRY(publish_new_file(folder, candidates, free_index, content));
  }

  ExportResult result{join_path(folder, name), format, folder};
  TRY(record_export(db, deliverable_id, result.path));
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
