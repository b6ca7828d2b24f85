#include "reports/report_generation.h"

#include "ledger/case_detail.h"
#include "ledger/case_record.h"
#include "ledger/event_reads.h"
#include "ledger/ledger_sql.h"
#include "ledger/task_list.h"
#include "ledger/work_records.h"
#include "reports/labels.h"
#include "reports/report_layouts.h"
#include "reports/vocabularies.h"
#include "util/checks.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {
namespace {

struct Period {
  Instant from;
  Instant to;
  bool contains(Instant instant) const { return from <= instant && instant <= to; }
  // Whether a stored text denotes an instant of the period; a text that does
  // not parse lies in no period.
  bool contains_text(std::string_view text) const {
    const auto instant = parse_rfc3339(text);
    return instant && contains(*instant);
  }
};

Result<Period> parse_period(const ReportPreviewInput& input) {
  const Instant from = TRY(parse_rfc3339(input.from));
  const Instant to = TRY(parse_rfc3339(input.to));
  if (from > to) return AppError::validation("开始时间不能晚于结束时间");
  return Period{from, to};
}

// The confirmed events of the case in the period, of the chosen types, newest
// first, each with its materials, their texts kept in `texts`. The event list
// compares its bounds with the stored Timestamp texts, so the bounds are
// handed over in that same form: a bound sent with an offset or another number
// of fraction digits then selects exactly the events its instant covers.
// The rows are those of the event list, read where they stand instead of as a
// record of owned texts each: a year of a busy case is thousands of events.
// Each event's materials are read while the list is still open, so that all
// of them are read in the list's one read transaction; a draft's are not read.
Result<std::vector<ReportEvent>> included_events(Connection& db, const std::string& case_id, const Period& period,
                                                 const std::vector<std::string>& event_types, KeptTexts& texts) {
  EventFilter filter;
  filter.case_id = case_id;
  filter.query = "";
  filter.from = format_timestamp(period.from);
  filter.to = format_timestamp(period.to);
  filter.event_types = event_types;
  Statement list = TRY(prepare_event_list(db, filter));
  Statement materials = TRY(db.prepare(kEventMaterialsSql));
  std::vector<ReportEvent> events;
  while (TRY(list.step())) {
    const BasicEventFields<std::string_view> row = read_event_columns<std::string_view>(list);
    TRY(list.column_status());
    if (row.status != "confirmed") continue;
    ReportEvent& event = events.emplace_back();
    event.id = texts.keep(row.id);
    event.case_id = texts.keep(row.case_id);
    event.event_type = texts.keep(row.event_type);
    event.title = texts.keep(row.title);
    event.summary = texts.keep(row.summary);
    event.occurred_at = texts.keep(row.occurred_at);
    event.created_at = texts.keep(row.created_at);
    event.updated_at = texts.keep(row.updated_at);
    event.participants = texts.keep(row.participants);
    event.status = texts.keep(row.status);
    event.source = texts.keep(row.source);
    event.backfilled = row.backfilled;
    materials.reset();
    materials.bind(1, row.id);
    while (TRY(materials.step())) {
      event.materials.push_back(
          {texts.keep(materials.text_view(0)), texts.keep(materials.text_view(1)), texts.keep(materials.text_view(2))});
      TRY(materials.column_status());
    }
  }
  return events;
}

// The confirmed records created in the period, latest saved first.
Result<std::vector<WorkRecord>> included_records(Connection& db, const std::string& case_id, const Period& period) {
  std::vector<WorkRecord> records = TRY(list_work_records(db, case_id));
  std::erase_if(records, [&](const WorkRecord& record) {
    return record.status != "confirmed" || !period.contains_text(record.created_at);
  });
  return records;
}

// Fills the period tasks (not cancelled, due in the period) and the open tasks
// (whatever their due time) from one list of the case's tasks without candidates.
Status gather_tasks(Connection& db, const std::string& case_id, const Period& period, ReportData& data) {
  TaskFilter filter;
  filter.case_id = case_id;
  filter.include_candidates = false;
  return for_each_task(db, filter, [&](const Task& task) {
    if (task.status != "cancelled" && period.contains_text(task.due_at)) data.period_tasks.push_back(task);
    if (task.status == "open") data.open_tasks.push_back(task);
  });
}

// The material names of the included events, event by event, and the number
// of included records that are internal.
void collect_names_and_counts(ReportData& data) {
  for (const ReportEvent& event : data.events)
    for (const auto& material : event.materials) data.material_names.push_back(material.original_name);
  for (const WorkRecord& record : data.records)
    if (record.visibility == "internal") ++data.internal_count;
}

// The same counts for every kind, whether or not its body has the section.
ExcludedCounts excluded_counts(const ReportData& data, const ReportOptions& options) {
  ExcludedCounts counts;
  if (!options.include_internal) counts.internal_note_count = data.internal_count;
  if (!options.include_contacts) counts.contact_count = static_cast<std::int64_t>(data.parties.size());
  if (!options.include_attachments) counts.attachment_count = static_cast<std::int64_t>(data.material_names.size());
  return counts;
}

}  // namespace

Result<ReportPreview> generate_report(Connection& db, const ReportPreviewInput& input) {
  const ReportOptions& options = input.options;
  TRY(check_allowed(kDeliverableKindLabel, input.kind, kDeliverableKinds));
  const Period period = TRY(parse_period(input));

  CaseRecord case_record = TRY(load_case(db, input.case_id));
  CaseDetail detail = TRY(load_case_detail(db, std::move(case_record)));
  ReportPreview preview;
  ReportData data;
  data.case_record = std::move(detail.record);
  data.parties = std::move(detail.parties);
  data.events = TRY(included_events(db, data.case_record.id, period, options.event_types, preview.texts));
  data.records = TRY(included_records(db, data.case_record.id, period));
  TRY(gather_tasks(db, data.case_record.id, period, data));
  collect_names_and_counts(data);

  const std::string header = report_header(data.case_record, datetime_text_or_raw(input.from),
                                           datetime_text_or_raw(input.to), options.stage, now_instant());
  preview.body = report_body(report_kind_of(input.kind), data, options, header);
  preview.case_id = input.case_id;
  preview.kind = input.kind;
  preview.title = format_text("{} · {}（{} 至 {}）", {deliverable_kind_label(input.kind), data.case_record.title,
                                                      date_text_or_raw(input.from), date_text_or_raw(input.to)});
  preview.period_start = input.from;
  preview.period_end = input.to;
  preview.excluded = excluded_counts(data, options);
  // The items and source references are written from the records themselves:
  // every included event, and the records the body may show.
  preview.events = std::move(data.events);
  preview.referenced_records = std::move(data.records);
  if (!options.include_internal)
    std::erase_if(preview.referenced_records, [](const WorkRecord& record) { return record.visibility == "internal"; });
  preview.include_attachments = options.include_attachments;
  preview.generated_at = now_timestamp();  // read after the body, apart from the header's own reading
  return preview;
}

}  // namespace qinghe
