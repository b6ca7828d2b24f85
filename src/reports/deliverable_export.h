#pragma once
// Exporting a saved deliverable version into the workspace's exports folder
// as a Markdown file or a DOCX package, recorded on the version's row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "util/result.h"

namespace qinghe {

struct ExportResult {
  std::string path;       // the written file: <root>/exports/<file name>
  std::string format;     // the format used
  std::string directory;  // <root>/exports
};

// The names an export of this version may take, first choice first: the
// case title through the file-name rules (every "/" made "_"), then
// "-{kind label}-v{version}", a counter from the second name on, and
// `extension`; only the title is ever shortened (export_file_candidates).
std::vector<std::string> export_file_names(std::string_view case_title, std::string_view kind, std::int64_t version,
                                           std::string_view extension);

// Exports the version in `format` (trimmed; empty takes the stored format).
// The file is written whole under a temporary name; then, under the write
// lock, it is moved to the first free name without replacing anything and
// exported_at and export_path are recorded. Either both the file and its
// record are there, or neither: a failure at any step leaves nothing new in
// the exports folder and the row as it was.
Result<ExportResult> export_deliverable(Connection& db, std::string_view root, std::string_view deliverable_id,
                                        std::string_view format);

std::string serialize_export_result(const ExportResult& result);

}  // namespace qinghe
