#pragma once
// Exporting a saved deliverable version into the workspace's exports folder
// as a Markdown file or a DOCX package, recorded on the version's row.

#include <string>
#include <string_view>

#include "db/connection.h"
#include "util/result.h"

namespace qinghe {

struct ExportResult {
  std::string path;       // the written file: <root>/exports/<file name>
  std::string format;     // the format used
  std::string directory;  // <root>/exports
};

// "{case title}-{kind label}-v{version}" with every "/" made "_", through
// safe_file_name: the base of every export name of that version.
std::string export_base_name(std::string_view case_title, std::string_view kind, std::int64_t version);

// Exports the version in `format` (trimmed; empty takes the stored format):
// the file gets the first free name, is written whole under a temporary name
// and moved into place without replacing anything, and then exported_at and
// export_path are recorded. A file written before a later step fails stays.
Result<ExportResult> export_deliverable(Connection& db, std::string_view root, std::string_view deliverable_id,
                                        std::string_view format);

std::string serialize_export_result(const ExportResult& result);

}  // namespace qinghe
