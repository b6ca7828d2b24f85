// report_preview of the busy case (5,000 events, 1,000 work records and 500
// tasks in 2025) over the whole year, beside the statements it runs: the case,
// its parties and figures, the event list with one materials query per event,
// the work records and the case's tasks.

#include <string>
#include <vector>

#include "ledger/ledger_sql.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/text.h"

namespace qinghe::bench {
namespace {

// 2025 at +08:00, in the form the front end sends.
constexpr std::string_view kYearFrom = "2024-12-31T16:00:00.000Z";
constexpr std::string_view kYearTo = "2025-12-31T15:59:59.999Z";

// Every statement of one generation, every row read.
void report_preview_raw(Connection& db) {
  const std::string& case_id = bench_workspace().big_case_id;
  read_rows_by_id(db, kLoadCaseSql, case_id);
  read_rows_by_id(db, kCasePartiesSql, case_id);
  read_rows_by_id(db, kCaseFiguresSql, case_id);

  Statement events = prepare_or_die(db, kListCaseEventsSql);
  events.bind(":case_id", case_id)
      .bind(":from", kYearFrom)
      .bind(":to", kYearTo)
      .bind(":query", "")
      .bind(":like", "%%")
      .bind(":types", "[]");
  // The generator keeps the events, then reads the materials of each.
  std::vector<std::string> event_ids;
  while (read_one_row(events)) event_ids.push_back(events.text(0));
  Statement materials = prepare_or_die(db, kEventMaterialsSql);
  for (const std::string& id : event_ids) {
    materials.reset();
    materials.bind(1, id);
    read_all_rows(materials);
  }

  read_rows_by_id(db, kListWorkRecordsSql, case_id);
  Statement tasks = prepare_or_die(db, kListCaseTasksSql);
  tasks.bind(":case_id", case_id)
      .bind(":from", "")
      .bind(":to", "")
      .bind(":statuses", "[]")
      .bind(":kinds", "[]")
      .bind(":include_candidates", 0);
  read_all_rows(tasks);
}

CommandCall year_preview(std::string_view kind, std::string_view options) {
  return CommandCall{"report_preview",
                     format_text(R"({"input":{"caseId":"{}","kind":"{}","from":"{}","to":"{}","options":{}}})",
                                 {bench_workspace().big_case_id, kind, kYearFrom, kYearTo, options})};
}

const bool registered = [] {
  register_command_pair(
      "report_preview/work_log_year",
      [] { return year_preview("work_log", R"({"includeInternal":true,"includeAttachments":true})"); },
      report_preview_raw);
  register_command_pair(
      "report_preview/client_report_year",
      [] {
        return year_preview("client_report",
                            R"({"includeInternal":true,"includeContacts":true,"includeAttachments":true})");
      },
      report_preview_raw);
  return true;
}();

}  // namespace
}  // namespace qinghe::bench
