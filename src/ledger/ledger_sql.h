#pragma once
// Every SQL text the ledger's operations run, declared once for whoever must
// run the very same statement (the benchmarks beside the commands). Each text
// is defined next to the code that runs it.

#include <string>
#include <string_view>

namespace qinghe {

// Cases (case_record.cpp, case_list.cpp, case_detail.cpp, case_writes.cpp).
extern const std::string kLoadCaseSql;
// The case list has two forms that give the same rows in the same order for
// every filter: kListCasesSql counts each listed case's rows one case at a
// time, kListAllCasesSql counts every case's rows in one pass over each table.
// list_cases_sql (case_list.h) says which one the list runs.
extern const std::string kListCasesSql;
extern const std::string kListAllCasesSql;
extern const std::string kCasePartiesSql;
extern const std::string_view kCaseFiguresSql;
extern const std::string_view kInsertCaseSql;
extern const std::string_view kInsertCasePartySql;
extern const std::string_view kUpdateCaseSql;
extern const std::string_view kArchiveCaseSql;
extern const std::string_view kRestoreCaseSql;

// Parties (parties.cpp).
extern const std::string kLoadPartySql;
extern const std::string_view kUpdatePartySql;
extern const std::string_view kInsertPartySql;
extern const std::string_view kDeletePartySql;

// Case events (case_events.cpp, event_store.cpp, event_writes.cpp). The list
// runs kListCaseEventsSql when a case is given, kListEventsSql otherwise.
extern const std::string kLoadEventSql;
extern const std::string_view kEventMaterialsSql;
extern const std::string kListEventsSql;
extern const std::string kListCaseEventsSql;
extern const std::string_view kInsertEventSql;
extern const std::string_view kEventCaseIdSql;
extern const std::string_view kUpdateEventSql;

// Work records (work_records.cpp).
extern const std::string kListWorkRecordsSql;
extern const std::string kLoadWorkRecordSql;
extern const std::string_view kUpdateWorkRecordSql;
extern const std::string_view kInsertWorkRecordSql;

// Tasks (task_list.cpp, task_record.cpp, task_changes.cpp). The list runs
// kListCaseTasksSql when a case is given, kListTasksSql otherwise.
extern const std::string kListTasksSql;
extern const std::string kListCaseTasksSql;
extern const std::string kLoadTaskSql;
extern const std::string_view kInsertTaskSql;
extern const std::string_view kUpdateTaskSql;
extern const std::string_view kSetTaskStatusSql;
extern const std::string_view kConfirmTaskSql;

}  // namespace qinghe
