#include "ledger/case_events.h"

#include <algorithm>

#include "ledger/event_store.h"
#include "util/text.h"

namespace qinghe {
namespace {

const std::string kLoadEventSql = fill("SELECT {} FROM case_events WHERE id = ?1", {kEventColumns});
constexpr std::string_view kEventMaterialsSql =
    "SELECT id, original_name, status FROM materials WHERE event_id = ?1 ORDER BY archived_at";
// The list statement. Its filters switch off on empty parameters; the case
// filter is written out in two forms because SQLite cannot use the
// (case_id, occurred_at, created_at) index through "(:case_id = '' OR …)":
// one case's events would be found by walking every event of the workspace.
// Both forms select the same rows in the same order.
constexpr std::string_view kListEventsTemplate =
    "SELECT {} FROM case_events "
    "WHERE {} "
    "AND (:from = '' OR occurred_at >= :from) "
    "AND (:to = '' OR occurred_at <= :to) "
    "AND (:query = '' OR title LIKE :like OR summary LIKE :like OR participants LIKE :like) "
    "AND (:types = '[]' OR event_type IN (SELECT value FROM json_each(:types))) "
    "ORDER BY occurred_at DESC, created_at DESC";
const std::string kListEventsSql = fill(kListEventsTemplate, {kEventColumns, "(:case_id = '' OR case_id = :case_id)"});
const std::string kListCaseEventsSql = fill(kListEventsTemplate, {kEventColumns, "case_id = :case_id"});

EventMaterialRef read_event_material_row(Statement& row) { return {row.text(0), row.text(1), row.text(2)}; }

// Runs the prepared materials statement for one event; it is left reset for the next.
Result<std::vector<EventMaterialRef>> read_materials(Statement& statement, std::string_view event_id) {
  statement.reset();
  statement.bind(1, event_id);
  auto materials = collect_rows(statement, read_event_material_row);
  statement.reset();
  return materials;
}

// The non-empty entries, sorted and without duplicates, as a compact JSON
// array of strings; "[]" when none is left.
std::string event_types_json(const std::vector<std::string>& entries) {
  std::vector<std::string_view> types;
  for (const std::string& entry : entries)
    if (!entry.empty()) types.push_back(entry);
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  JsonWriter out;
  out.begin_array();
  for (const std::string_view type : types) out.string(type);
  out.end_array();
  return out.take();
}

}  // namespace

CaseEvent read_event_row(Statement& row) {
  CaseEvent event;
  event.id = row.text(0);
  event.case_id = row.text(1);
  event.event_type = row.text(2);
  event.title = row.text(3);
  event.summary = row.text(4);
  event.occurred_at = row.text(5);
  event.created_at = row.text(6);
  event.updated_at = row.text(7);
  event.participants = row.text(8);
  event.status = row.text(9);
  event.source = row.text(10);
  event.backfilled = row.integer(11) != 0;
  return event;
}

Result<std::vector<EventMaterialRef>> load_event_materials(Connection& db, std::string_view event_id) {
  Statement statement = TRY(db.prepare(kEventMaterialsSql));
  return read_materials(statement, event_id);
}

Result<CaseEvent> load_event(Connection& db, std::string_view event_id) {
  Statement statement = TRY(db.prepare(kLoadEventSql));
  statement.bind(1, event_id);
  auto event = TRY(first_row(statement, read_event_row));
  if (!event) return std::unexpected(AppError::not_found(std::string(kEventNotFoundEntity), std::string(event_id)));
  event->materials = TRY(load_event_materials(db, event->id));
  return std::move(*event);
}

Result<std::vector<CaseEvent>> list_events(Connection& db, const EventFilter& filter) {
  const std::string_view query = trim_view(filter.query);
  const std::string case_id = filter.case_id.value_or("");
  Statement statement = TRY(db.prepare(case_id.empty() ? kListEventsSql : kListCaseEventsSql));
  statement.bind(":case_id", case_id)
      .bind(":from", filter.from.value_or(""))
      .bind(":to", filter.to.value_or(""))
      .bind(":query", query)
      .bind(":like", fill("%{}%", {query}))
      .bind(":types", event_types_json(filter.event_types));
  std::vector<CaseEvent> events = TRY(collect_rows(statement, read_event_row));

  // One materials statement, prepared once and run again for every event.
  Statement materials = TRY(db.prepare(kEventMaterialsSql));
  for (CaseEvent& event : events) event.materials = TRY(read_materials(materials, event.id));
  return events;
}

void write_case_event(JsonWriter& out, const CaseEvent& event) {
  out.begin_object()
      .field("id", event.id)
      .field("caseId", event.case_id)
      .field("eventType", event.event_type)
      .field("title", event.title)
      .field("summary", event.summary)
      .field("occurredAt", event.occurred_at)
      .field("createdAt", event.created_at)
      .field("updatedAt", event.updated_at)
      .field("participants", event.participants)
      .field("status", event.status)
      .field("source", event.source)
      .field("backfilled", event.backfilled);
  out.key("materials").begin_array();
  for (const EventMaterialRef& material : event.materials) {
    out.begin_object()
        .field("id", material.id)
        .field("originalName", material.original_name)
        .field("status", material.status)
        .end_object();
  }
  out.end_array().end_object();
}

}  // namespace qinghe
