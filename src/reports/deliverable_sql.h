#pragma once
// Every SQL text the deliverable operations run, declared once for whoever
// must run the very same statement (the benchmarks beside the commands). Each
// text is defined next to the code that runs it.

#include <string>
#include <string_view>

namespace qinghe {

// deliverable_record.cpp: one version by id. The versions of a case (every
// case when :case_id is empty), newest first, in one statement; the list runs
// it in two forms that give the same rows in the same order:
// kListAllDeliverablesSql for every case, kListCaseDeliverablesSql for one
// (list_deliverables_sql in deliverable_record.h says which).
extern const std::string_view kLoadDeliverableSql;
extern const std::string_view kListDeliverablesSql;
extern const std::string_view kListAllDeliverablesSql;
extern const std::string_view kListCaseDeliverablesSql;

// deliverable_versions.cpp: the next version number of (case, kind), and the insert.
extern const std::string_view kNextVersionSql;
extern const std::string_view kInsertDeliverableSql;

// deliverable_export.cpp: the export recorded on the row.
extern const std::string_view kRecordExportSql;

}  // namespace qinghe
