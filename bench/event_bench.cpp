// Case events and work records: the event list of a case with 2,000 events
// and their materials, a filtered list, the writes with the event read back,
// and the work-record list and saves.

#include <benchmark/benchmark.h>

#include "db/workspace_db.h"
#include "ledger/event_insert.h"
#include "ledger/event_reads.h"
#include "ledger/ledger_sql.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe::bench {
namespace {

// These values are shared by every command JSON and raw statement below, so both sides write the
// same event.
constexpr const char* kTitle = "与委托人电话沟通案件进展";
constexpr const char* kSummary = "委托人确认了付款时间线，并同意补充银行流水作为证据。";
constexpr const char* kParticipants = "张三、李四";
// Parsed into an Instant for insert_event and bound as text in the update.
constexpr const char* kOccurredAt = "2025-06-01T02:00:00.000Z";

// Each event's row read and then its materials, as the list is written.
void read_events_and_materials(Connection& db, Statement& list) {
  // Prepared once and reset and rebound for each event row, instead of prepared per event.
  Statement materials = prepare_or_die(db, kEventMaterialsSql);
  while (read_one_row(list)) {
    materials.reset();
    // Column 0 of the list row is the event id, bound here before the list steps to its next row.
    materials.bind(1, list.text_view(0));
    read_all_rows(materials);
  }
}

// The list's statement as the command runs it for `filter` (the filters it
// switches on written out), or its reference form.
void list_events_raw(Connection& db, const EventFilter& filter) {
  Statement list = prepare_or_die(db, list_events_sql(filter));
  bind_event_list(list, filter);
  read_events_and_materials(db, list);
}
void list_events_reference(Connection& db, const EventFilter& filter, std::string_view sorted_types) {
  // Every parameter is bound: absent filters as empty strings, :query empty, :like "%%" (which
  // matches any text), and :types a JSON array of the types in sorted order, "[]" when no types
  // are filtered.
  Statement list = prepare_or_die(db, kListEventsSql);
  list.bind(":case_id", filter.case_id.value_or(""))
      .bind(":from", filter.from.value_or(""))
      .bind(":to", filter.to.value_or(""))
      .bind(":query", "")
      .bind(":like", "%%")
      .bind(":types", sorted_types);
  read_events_and_materials(db, list);
}

EventFilter events_of(const std::string& case_id) {
  EventFilter filter;
  filter.case_id = case_id;
  return filter;
}
// The big case's phone and meeting events from 2025-04-01 to the last millisecond of 2025-06-30,
// UTC.
EventFilter quarter_of_two_types() {
  EventFilter filter;
  filter.case_id = bench_workspace().big_case_id;
  filter.event_types = {"phone", "meeting"};
  filter.from = "2025-04-01T00:00:00.000Z";
  filter.to = "2025-06-30T23:59:59.999Z";
  return filter;
}

// One event as the commands answer with it: its row, then its materials.
void load_event_raw(Connection& db, const std::string& event_id) {
  read_rows_by_id(db, kLoadEventSql, event_id);
  read_rows_by_id(db, kEventMaterialsSql, event_id);
}

std::string event_input_json(const std::string& case_id) {
  return format_text(
      R"({"caseId":"{}","eventType":"phone","title":"{}","summary":"{}","occurredAt":"{}","participants":"{}"})",
      {case_id, kTitle, kSummary, kOccurredAt, kParticipants});
}

// New events and records go to a case of their own, away from the listed ones.
const std::string& write_case() {
  // The third case id, or the last one when there are fewer than three.
  const auto& ids = bench_workspace().case_ids;
  return ids[std::min<std::size_t>(2, ids.size() - 1)];
}

// The updates change one event and one record of the write case, made on
// first use, so that the listed cases keep the data they were generated with.
const std::string& updated_event() {
  // Made once, on first use through the side connection, so the command and the raw side both
  // update this one event for every iteration.
  static const std::string id = [] {
    const Instant occurred = parse_rfc3339(kOccurredAt).value();
    auto made = insert_event(side_connection(), NewEvent{write_case(), "phone", kTitle, kSummary, occurred,
                                                         kParticipants, "manual", now_instant()});
    // A failed insert aborts, since no update could be timed without it.
    if (!made) std::abort();
    return *made;
  }();
  return id;
}
const std::string& updated_record() {
  // Made once through the side connection, so both sides rewrite the same record.
  static const std::string id = [] {
    const std::string made = new_id();
    Statement insert = prepare_or_die(side_connection(), kInsertWorkRecordSql);
    insert.bind(1, made)
        .bind(2, write_case())
        .bind_null(3)
        .bind(4, "阅卷笔记")
        .bind(5, kSummary)
        .bind(6, "client")
        .bind(7, "confirmed")
        .bind(8, now_timestamp())
        .bind(9, now_timestamp());
    run_or_die(insert);
    return made;
  }();
  return id;
}

std::string record_input_json(const std::string& id, const std::string& case_id) {
  return format_text(
      R"({"id":"{}","caseId":"{}","title":"阅卷笔记","body":"{}","visibility":"client","status":"confirmed"})",
      {id, case_id, kSummary});
}

// With `update` the record is loaded and rewritten; otherwise it is inserted under `id`. Either
// way it is read back at the end, as the command answers with it.
void save_record_raw(Connection& db, const std::string& id, const std::string& case_id, bool update) {
  read_rows_by_id(db, kLoadCaseSql, case_id);
  const std::string now = now_timestamp();
  if (update) {
    read_rows_by_id(db, kLoadWorkRecordSql, id);
    Statement write = prepare_or_die(db, kUpdateWorkRecordSql);
    // Parameters 7 and 8 both take the same `now` taken above.
    write.bind(1, id)
        .bind_null(2)
        .bind(3, "阅卷笔记")
        .bind(4, kSummary)
        .bind(5, "client")
        .bind(6, "confirmed")
        .bind(7, now)
        .bind(8, now);
    run_or_die(write);
  } else {
    Statement write = prepare_or_die(db, kInsertWorkRecordSql);
    write.bind(1, id)
        .bind(2, case_id)
        .bind_null(3)
        .bind(4, "阅卷笔记")
        .bind(5, kSummary)
        .bind(6, "client")
        .bind(7, "confirmed")
        .bind(8, now)
        .bind(9, now);
    run_or_die(write);
  }
  read_rows_by_id(db, kLoadWorkRecordSql, id);
}

// Runs at static initialisation, registering the event and work-record pairs before main starts
// the benchmarks.
const bool registered = [] {
  register_command_pair(
      format_text("event_list case of {} events with materials", {count_text(generated_counts().listed_events)}),
      [] {
        return CommandCall{"event_list",
                           format_text(R"({"filter":{"caseId":"{}"}})", {bench_workspace().load_event_case})};
      },
      [](Connection& db) { list_events_raw(db, events_of(bench_workspace().load_event_case)); },
      [](Connection& db) { list_events_reference(db, events_of(bench_workspace().load_event_case), "[]"); });

  register_command_pair(
      "event_list big case, one quarter, two types",
      [] {
        return CommandCall{"event_list",
                           format_text(R"({"filter":{"caseId":"{}","eventTypes":["phone","meeting"],)"
                                       R"("from":"2025-04-01T00:00:00.000Z","to":"2025-06-30T23:59:59.999Z"}})",
                                       {bench_workspace().big_case_id})};
      },
      [](Connection& db) { list_events_raw(db, quarter_of_two_types()); },
      [](Connection& db) { list_events_reference(db, quarter_of_two_types(), R"(["meeting","phone"])"); });

  register_command_pair(
      "event_create",
      [] {
        return CommandCall{"event_create", format_text(R"({"input":{}})", {event_input_json(write_case())})};
      },
      [](Connection& db) {
        read_rows_by_id(db, kLoadCaseSql, write_case());
        // The constant always parses, so value() is taken directly.
        const Instant occurred = parse_rfc3339(kOccurredAt).value();
        auto id = insert_event(db, NewEvent{write_case(), "phone", kTitle, kSummary, occurred, kParticipants, "manual",
                                            now_instant()});
        if (!id) std::abort();
        load_event_raw(db, *id);
      });

  register_command_pair(
      "event_update",
      [] {
        return CommandCall{"event_update", format_text(R"({"eventId":"{}","input":{}})",
                                                       {updated_event(), event_input_json(write_case())})};
      },
      [](Connection& db) {
        // The raw update loads the event and the case before the update and reloads the event
        // after it.
        const std::string& id = updated_event();
        load_event_raw(db, id);
        read_rows_by_id(db, kLoadCaseSql, write_case());
        Statement update = prepare_or_die(db, kUpdateEventSql);
        update.bind(1, id)
            .bind(2, "phone")
            .bind(3, kTitle)
            .bind(4, kSummary)
            .bind(5, kOccurredAt)
            .bind(6, now_timestamp())
            .bind(7, kParticipants)
            .bind(8, 1);
        run_or_die(update);
        load_event_raw(db, id);
      });

  register_command_pair(
      format_text("work_record_list big case ({} records)", {count_text(generated_counts().big_case_records)}),
      [] {
        return CommandCall{"work_record_list", format_text(R"({"caseId":"{}"})", {bench_workspace().big_case_id})};
      },
      [](Connection& db) { read_rows_by_id(db, kListWorkRecordsSql, bench_workspace().big_case_id); });

  register_command_pair(
      "work_record_save new",
      [] {
        // The command's input has an empty id, so it creates a record; the raw side inserts under
        // a fresh new_id().
        return CommandCall{"work_record_save", format_text(R"({"input":{}})", {record_input_json("", write_case())})};
      },
      [](Connection& db) { save_record_raw(db, new_id(), write_case(), false); });

  register_command_pair(
      "work_record_save update",
      [] {
        // Both sides rewrite the one record made by updated_record().
        return CommandCall{"work_record_save",
                           format_text(R"({"input":{}})", {record_input_json(updated_record(), write_case())})};
      },
      [](Connection& db) { save_record_raw(db, updated_record(), write_case(), true); });
  // Registration only; the flag is never read.
  return true;
}();

}  // namespace
}  // namespace qinghe::bench
