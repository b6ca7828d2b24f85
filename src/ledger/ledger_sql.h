#pragma once
// Every SQL text the ledger's operations run, declared once for whoever must
// run the very same statement (the benchmarks beside the commands), and the
// lists' reference statements, whose rows and order each form a list runs
// must give (the tests and the benchmarks hold them side by side). Each text
// is defined next to the code that runs it.

#include <string>
#include <string_view>

namespace qinghe {

// Cases (case_record.cpp, case_list.cpp, case_detail.cpp, case_writes.cpp).
extern const std::string_view kLoadCaseSql;
// kListCasesSql is the case list's reference statement, every filter
// switched by its parameter; the list runs another form of it for each
// filter (list_cases_sql, case_list.h).
extern const std::string_view kListCasesSql;
extern const std::string_view kCasePartiesSql;
extern const std::string_view kCaseFiguresSql;
extern const std::string_view kInsertCaseSql;
extern const std::string_view kInsertCasePartySql;
extern const std::string_view kUpdateCaseSql;
extern const std::string_view kArchiveCaseSql;
extern const std::string_view kRestoreCaseSql;

// Parties (parties.cpp).
extern const std::string_view kLoadPartySql;
extern const std::string_view kUpdatePartySql;
extern const std::string_view kInsertPartySql;
extern const std::string_view kDeletePartySql;

// Case events (event_reads.cpp, event_insert.cpp, event_writes.cpp).
// kListEventsSql is the list's reference statement, every filter switched by
// its parameter; the list runs it with the filters written out
// (list_events_sql, event_reads.h).
extern const std::string_view kLoadEventSql;
extern const std::string_view kEventMaterialsSql;
extern const std::string_view kListEventsSql;
extern const std::string_view kInsertEventSql;
extern const std::string_view kEventCaseIdSql;
extern const std::string_view kUpdateEventSql;

// Work records (work_records.cpp).
extern const std::string_view kListWorkRecordsSql;
extern const std::string_view kLoadWorkRecordSql;
extern const std::string_view kUpdateWorkRecordSql;
extern const std::string_view kInsertWorkRecordSql;

// Tasks (task_list.cpp, task_record.cpp, task_changes.cpp). kListTasksSql is
// the list's reference statement, every filter switched by its parameter;
// the list runs it with the filters written out (list_tasks_sql, task_list.h).
extern const std::string_view kListTasksSql;
extern const std::string_view kLoadTaskSql;
extern const std::string_view kInsertTaskSql;
extern const std::string_view kUpdateTaskSql;
extern const std::string_view kSetTaskStatusSql;
extern const std::string_view kConfirmTaskSql;

}  // namespace qinghe
