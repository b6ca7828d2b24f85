// report_preview of the busy case (5,000 events, 1,000 work records and 500
// tasks in 2025) over the whole year, beside the statements it runs: the case,
// its parties and figures, the event list with one materials query for each
// confirmed event, the work records and the case's tasks. Beside the SQL, the
// raw side does what any generation must do with the rows: it renders each
// event's and task's +08:00 date and time, and writes a reply floor holding
// every text as often as the reply carries it (the body, the items, the
// source references), without the layout, labels and escaping.

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

#include "ledger/event_reads.h"
#include "ledger/ledger_sql.h"
#include "ledger/task_list.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe::bench {
namespace {

// 2025 at +08:00, in the form the front end sends.
constexpr std::string_view kYearFrom = "2024-12-31T16:00:00.000Z";
constexpr std::string_view kYearTo = "2025-12-31T15:59:59.999Z";

// The +08:00 "%Y-%m-%d %H:%M" of a stored instant, as the body shows it.
void cn_date_and_time(ReplyFloor& reply, std::string_view stored) {
  const auto instant = parse_rfc3339(stored);
  if (!instant) return reply.text(stored);
  const LocalDateTime local = shift_to_cn_offset(*instant);
  char text[32];
  char* end = text;
  for (const std::int64_t part : {local.date.year, std::int64_t{local.date.month}, std::int64_t{local.date.day},
                                  std::int64_t{local.hour}, std::int64_t{local.minute}}) {
    if (part < 10) *end++ = '0';
    end = std::to_chars(end, text + sizeof text, part).ptr;
  }
  reply.text(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// Column numbers of the event list (kEventColumns), the work records and the tasks.
enum EventColumn {
  kEventId = 0,
  kEventTitle = 3,
  kEventSummary = 4,
  kOccurredAt = 5,
  kUpdatedAt = 7,
  kParticipants = 8,
  kEventStatus = 9
};
constexpr int kRecordCreatedAt = 8;  // kListWorkRecordsSql
constexpr int kTaskDueAt = 4;        // kTaskSelect

// Every statement of one generation, every row read and put into the reply
// floor, as the generator runs them: each confirmed event's materials are read
// while the event list is still open.
void report_preview_raw(Connection& db) {
  const std::string& case_id = bench_workspace().big_case_id;
  ReplyFloor reply;
  for (const std::string_view sql : {kLoadCaseSql, kCasePartiesSql, kCaseFiguresSql}) {
    Statement statement = prepare_or_die(db, sql);
    statement.bind(1, case_id);
    write_all_rows(statement, reply);
  }

  EventFilter event_filter;
  event_filter.case_id = case_id;
  event_filter.from = std::string(kYearFrom);
  event_filter.to = std::string(kYearTo);
  Statement events = prepare_or_die(db, list_events_sql(event_filter));
  bind_event_list(events, event_filter);
  Statement materials = prepare_or_die(db, kEventMaterialsSql);
  while (step_or_die(events)) {
    if (events.text_view(kEventStatus) != "confirmed") continue;
    reply.row(events);  // the item
    // The body: the day and time, the title, the summary and the participants.
    cn_date_and_time(reply, events.text_view(kOccurredAt));
    for (const int column : {kEventTitle, kEventSummary, kParticipants}) reply.text(events.text_view(column));
    // The source reference.
    for (const int column : {kEventId, kEventTitle, kUpdatedAt}) reply.text(events.text_view(column));
    materials.reset();
    materials.bind(1, events.text_view(kEventId));
    while (step_or_die(materials)) {
      reply.row(materials);                // the source reference
      reply.text(materials.text_view(1));  // the name in the item
      reply.text(materials.text_view(1));  // and in the body
    }
  }

  // The work records: each created in the period or not, then in the body and
  // the source references.
  Statement records = prepare_or_die(db, kListWorkRecordsSql);
  records.bind(1, case_id);
  while (step_or_die(records)) {
    benchmark::DoNotOptimize(parse_rfc3339(records.text_view(kRecordCreatedAt)));
    reply.row(records);
  }

  TaskFilter task_filter;
  task_filter.case_id = case_id;
  Statement tasks = prepare_or_die(db, list_tasks_sql(task_filter));
  bind_task_list(tasks, task_filter);
  while (step_or_die(tasks)) {
    reply.row(tasks);
    cn_date_and_time(reply, tasks.text_view(kTaskDueAt));
  }
  reply.finish();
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
