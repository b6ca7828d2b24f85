#pragma once
// Every SQL text the deliverable operations run, declared once for whoever
// must run the very same statement (the benchmarks beside the commands). Each
// text is defined next to the code that runs it.

#include <string>
#include <string_view>

namespace qinghe {

// deliverable_record.cpp: one version by id; the versions of a case (every
// case when :case_id is empty), newest first.
extern const std::string_view kLoadDeliverableSql;
extern const std::string_view kListDeliverablesSql;

// deliverable_versions.cpp: the next version number of (case, kind), and the insert.
extern const std::string_view kNextVersionSql;
extern const std::string_view kInsertDeliverableSql;

// deliverable_export.cpp: the export recorded on the row.
extern const std::string_view kRecordExportSql;

}  // namespace qinghe
