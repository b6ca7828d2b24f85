// report_preview of the busy case (5,000 events, 1,000 work records and 500
// tasks in 2025) over the whole year, beside the statements it runs: the case,
// its parties and figures, the event list with one materials query per event,
// the work records and the case's tasks.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/text.h"

namespace qinghe::bench {
namespace {

// 2025 at +08:00, in the form the front end sends.
constexpr std::string_view kYearFrom = "2024-12-31T16:00:00.000Z";
constexpr std::string_view kYearTo = "2025-12-31T15:59:59.999Z";

constexpr std::string_view kLoadCaseSql =
    "SELECT c.id, c.title, c.case_number, c.cause, c.stage, c.representation, c.client_name, c.opponent_name, "
    "c.court, c.lawyer, c.amount_cents, c.commissioned_on, c.summary, c.status, c.created_at, c.updated_at "
    "FROM cases c WHERE c.id = ?1";
constexpr std::string_view kCasePartiesSql =
    "SELECT id, case_id, name, role, phone, organization, note, created_at, updated_at FROM case_parties "
    "WHERE case_id = ?1 "
    "ORDER BY CASE role WHEN 'client' THEN 0 WHEN 'opponent' THEN 1 WHEN 'contact' THEN 2 ELSE 3 END, created_at";
constexpr std::string_view kCaseFiguresSql =
    "SELECT (SELECT COUNT(*) FROM case_events WHERE case_id = ?1), "
    "(SELECT COUNT(*) FROM materials WHERE case_id = ?1 AND status = 'archived'), "
    "(SELECT COUNT(*) FROM task_deadlines WHERE case_id = ?1 AND status = 'open'), "
    "(SELECT MIN(due_at) FROM task_deadlines WHERE case_id = ?1 AND status = 'open')";
// The form the event list runs when a case is given.
constexpr std::string_view kListCaseEventsSql =
    "SELECT id, case_id, event_type, title, summary, occurred_at, created_at, updated_at, participants, status, "
    "source, backfilled FROM case_events "
    "WHERE case_id = :case_id "
    "AND (:from = '' OR occurred_at >= :from) "
    "AND (:to = '' OR occurred_at <= :to) "
    "AND (:query = '' OR title LIKE :like OR summary LIKE :like OR participants LIKE :like) "
    "AND (:types = '[]' OR event_type IN (SELECT value FROM json_each(:types))) "
    "ORDER BY occurred_at DESC, created_at DESC";
constexpr std::string_view kEventMaterialsSql =
    "SELECT id, original_name, status FROM materials WHERE event_id = ?1 ORDER BY archived_at";
constexpr std::string_view kListWorkRecordsSql =
    "SELECT id, case_id, event_id, title, body, visibility, status, version, created_at, updated_at, confirmed_at "
    "FROM work_records WHERE case_id = ?1 ORDER BY updated_at DESC";
// The form the task list runs when a case is given.
constexpr std::string_view kListCaseTasksSql =
    "SELECT t.id, t.case_id, t.kind, t.title, t.due_at, t.reminder_at, t.assignee, t.note, t.basis, t.status, "
    "t.source, t.source_event_id, t.created_at, t.updated_at, t.completed_at, c.title, "
    "(SELECT e.title FROM case_events e WHERE e.id = t.source_event_id) "
    "FROM task_deadlines t INNER JOIN cases c ON c.id = t.case_id"
    " WHERE t.case_id = :case_id"
    " AND (:from = '' OR t.due_at >= :from)"
    " AND (:to = '' OR t.due_at <= :to)"
    " AND ((:statuses != '[]' AND t.status IN (SELECT value FROM json_each(:statuses)))"
    " OR (:statuses = '[]' AND (:include_candidates = 1 OR t.status != 'candidate')))"
    " AND (:kinds = '[]' OR t.kind IN (SELECT value FROM json_each(:kinds)))"
    " ORDER BY t.due_at ASC, t.created_at ASC";

void read_by_case(Connection& db, std::string_view sql, const std::string& case_id) {
  Statement statement = prepare_or_die(db, sql);
  statement.bind(1, case_id);
  read_all_rows(statement);
}

// Every statement of one generation, every row read.
void report_preview_raw(Connection& db) {
  const std::string& case_id = bench_workspace().big_case_id;
  read_by_case(db, kLoadCaseSql, case_id);
  read_by_case(db, kCasePartiesSql, case_id);
  read_by_case(db, kCaseFiguresSql, case_id);

  Statement events = prepare_or_die(db, kListCaseEventsSql);
  events.bind(":case_id", case_id)
      .bind(":from", kYearFrom)
      .bind(":to", kYearTo)
      .bind(":query", "")
      .bind(":like", "%%")
      .bind(":types", "[]");
  std::vector<std::string> event_ids;
  while (events.step().value_or(false)) {
    event_ids.push_back(events.text(0));
    for (int column = 1; column < 11; ++column) {
      const std::string copy = events.text(column);
      benchmark::DoNotOptimize(copy.data());
    }
    benchmark::DoNotOptimize(events.integer(11));
  }
  Statement materials = prepare_or_die(db, kEventMaterialsSql);
  for (const std::string& id : event_ids) {
    materials.reset();
    materials.bind(1, id);
    read_all_rows(materials);
  }

  read_by_case(db, kListWorkRecordsSql, case_id);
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
                     fill(R"({"input":{"caseId":"{}","kind":"{}","from":"{}","to":"{}","options":{}}})",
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
