/*
 * Reads case events, singly or as a filtered list, each with the materials linked to it, and
 * writes them as JSON. The list text is chosen per filter from EventListForms, with only the
 * switched-on conditions written out. bind_event_list binds the parameters that text names, and
 * both take their switches from the same switched() call on the filter. write_event_list streams
 * rows as borrowed views and steps a second prepared materials statement for each event.
 * load_event and load_event_materials build owned values instead.
 */
#include "ledger/event_reads.h"

#include <algorithm>

#include "db/sql_text.h"
#include "ledger/event_insert.h"
#include "ledger/ledger_sql.h"
#include "ledger/list_forms.h"
#include "util/text.h"

namespace qinghe {
namespace {

// The list's reference statement: every filter a fixed condition that an
// empty parameter switches off. The list runs it with the switched-on filters
// written out (list_forms.h): the (case_id, occurred_at, created_at) index then
// finds one case's events, a period among them as a range, and the
// (occurred_at) index a period of every case.
constexpr std::string_view kSelect = "SELECT ";
constexpr std::string_view kFromEventsWhere = " FROM case_events WHERE ";
constexpr std::string_view kFromEvents = " FROM case_events";
constexpr std::string_view kById = "id = ?1";
// The types condition expects a JSON array text, as event_types_json builds it, and reads its
// entries through json_each.
constexpr std::string_view kReferenceConditions =
    "(:case_id = '' OR case_id = :case_id) "
    "AND (:from = '' OR occurred_at >= :from) "
    "AND (:to = '' OR occurred_at <= :to) "
    "AND (:query = '' OR title LIKE :like OR summary LIKE :like OR participants LIKE :like) "
    "AND (:types = '[]' OR event_type IN (SELECT value FROM json_each(:types)))";
// Events with the same occurred_at fall back to created_at, also newest first.
constexpr std::string_view kOrder = " ORDER BY occurred_at DESC, created_at DESC";

constexpr std::string_view kOfCase = "case_id = :case_id";
constexpr std::string_view kOccurredFrom = "occurred_at >= :from";
constexpr std::string_view kOccurredTo = "occurred_at <= :to";
constexpr std::string_view kSearched = "(title LIKE :like OR summary LIKE :like OR participants LIKE :like)";
constexpr std::string_view kNamedTypes = "event_type IN (SELECT value FROM json_each(:types))";

// The select without any condition, from which each list form starts.
constexpr std::string_view kListHead = joined_sql<kSelect, kEventColumns, kFromEvents>;
// The filters in the order of their settings below.
using EventListForms = ListForms<kListHead, kOrder, OptionalFilter<kOfCase>, OptionalFilter<kOccurredFrom>,
                                 OptionalFilter<kOccurredTo>, OptionalFilter<kSearched>, OptionalFilter<kNamedTypes>>;

}  // namespace

const std::string_view kLoadEventSql = joined_sql<kSelect, kEventColumns, kFromEventsWhere, kById>;
const std::string_view kEventMaterialsSql =
    "SELECT id, original_name, status FROM materials WHERE event_id = ?1 ORDER BY archived_at";
const std::string_view kListEventsSql =
    joined_sql<kSelect, kEventColumns, kFromEventsWhere, kReferenceConditions, kOrder>;

namespace {

// Runs the prepared materials statement for one event and hands each row to
// `use` as BasicEventMaterialRef<Text>; the statement is left reset for the next.
template <class Text, class Use>
Status each_event_material(Statement& statement, std::string_view event_id, Use use) {
  // Resetting before binding, as well as after, lets a statement left mid-step by an earlier
  // failed call be used again.
  statement.reset();
  statement.bind(1, event_id);
  while (TRY(statement.step())) {
    BasicEventMaterialRef<Text> material{statement.text_as<Text>(0), statement.text_as<Text>(1),
                                         statement.text_as<Text>(2)};
    // The row's column reads are checked before it is handed on; a failure ends the walk and skips
    // the final reset.
    TRY(statement.column_status());
    use(std::move(material));
  }
  statement.reset();
  return {};
}

Result<std::vector<EventMaterialRef>> read_materials(Statement& statement, std::string_view event_id) {
  std::vector<EventMaterialRef> materials;
  TRY(each_event_material<std::string>(statement, event_id,
                                       [&](EventMaterialRef material) { materials.push_back(std::move(material)); }));
  return materials;
}

// The non-empty entries, sorted and without duplicates, as a compact JSON
// array of strings; "[]" when none is left.
std::string event_types_json(const std::vector<std::string>& entries) {
  // Views into `entries`, which must outlive the sort and the writing below.
  std::vector<std::string_view> types;
  for (const std::string& entry : entries)
    if (!entry.empty()) types.push_back(entry);
  std::sort(types.begin(), types.end());
  // Example: entries "b", "", "a", "b" become ["a","b"].
  types.erase(std::unique(types.begin(), types.end()), types.end());
  JsonWriter out;
  out.begin_array();
  for (const std::string_view type : types) out.string(type);
  out.end_array();
  return out.take();
}

CaseEvent read_event_row(Statement& row) { return CaseEvent{read_event_columns<std::string>(row), {}}; }

// The filter's parameters that switch a condition on or off: the case, the
// two bounds, the trimmed search text, a type that is not empty (the types'
// JSON is then other than "[]").
struct Switched {
  // One flag per optional filter, true when that condition is written out and its parameter bound.
  bool case_id, from, to, query, types;
};

Switched switched(const EventFilter& filter) {
  // A query of white space alone counts as no query, matching the trimmed text bound below.
  return {given(filter.case_id), given(filter.from), given(filter.to), !trim_view(filter.query).empty(),
          has_entry(filter.event_types)};
}

}  // namespace

std::string_view list_events_sql(const EventFilter& filter) {
  const Switched on = switched(filter);
  // The flags go in the order the OptionalFilter list declares, so reordering either one breaks
  // the pairing of conditions with their parameters.
  return EventListForms::text({on.case_id, on.from, on.to, on.query, on.types});
}

void bind_event_list(Statement& statement, const EventFilter& filter) {
  const Switched on = switched(filter);
  if (on.case_id) statement.bind(":case_id", *filter.case_id);
  if (on.from) statement.bind(":from", *filter.from);
  if (on.to) statement.bind(":to", *filter.to);
  // Only :like is bound, because :query appears in the reference statement alone. Example: a query
  // of "  lease " binds "%lease%".
  if (on.query) statement.bind(":like", format_text("%{}%", {trim_view(filter.query)}));
  // The JSON text goes into json_each, so each listed type is matched once whatever duplicates the
  // filter held.
  if (on.types) statement.bind(":types", event_types_json(filter.event_types));
}

Result<Statement> prepare_event_list(Connection& db, const EventFilter& filter) {
  Statement statement = TRY(db.prepare(list_events_sql(filter)));
  bind_event_list(statement, filter);
  return statement;
}

namespace {

template <class Text>
void write_event_fields(JsonWriter& out, const BasicEventFields<Text>& event) {
  out.field("id", event.id)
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
}

template <class Text>
void write_event_material(JsonWriter& out, const BasicEventMaterialRef<Text>& material) {
  out.begin_object()
      .field("id", material.id)
      .field("originalName", material.original_name)
      .field("status", material.status)
      .end_object();
}

}  // namespace

template <class Text>
BasicEventFields<Text> read_event_columns(Statement& row) {
  BasicEventFields<Text> event;
  event.id = row.text_as<Text>(0);
  event.case_id = row.text_as<Text>(1);
  event.event_type = row.text_as<Text>(2);
  event.title = row.text_as<Text>(3);
  event.summary = row.text_as<Text>(4);
  event.occurred_at = row.text_as<Text>(5);
  event.created_at = row.text_as<Text>(6);
  event.updated_at = row.text_as<Text>(7);
  event.participants = row.text_as<Text>(8);
  event.status = row.text_as<Text>(9);
  event.source = row.text_as<Text>(10);
  // Indexes 0 to 10 follow the text columns of kEventColumns, and index 11 is the one integer
  // column.
  event.backfilled = row.integer(11) != 0;
  return event;
}
template BasicEventFields<std::string> read_event_columns<std::string>(Statement&);
template BasicEventFields<std::string_view> read_event_columns<std::string_view>(Statement&);

Result<std::vector<EventMaterialRef>> load_event_materials(Connection& db, std::string_view event_id) {
  Statement statement = TRY(db.prepare(kEventMaterialsSql));
  return read_materials(statement, event_id);
}

Result<CaseEvent> load_event(Connection& db, std::string_view event_id) {
  Statement statement = TRY(db.prepare(kLoadEventSql));
  statement.bind(1, event_id);
  auto event = TRY(first_row(statement, read_event_row));
  if (!event) return AppError::not_found(std::string(kEventNotFoundEntity), std::string(event_id));
  // The materials are looked up by the id stored in the row, after first_row has copied the event
  // out.
  event->materials = TRY(load_event_materials(db, event->id));
  return std::move(*event);
}

Status write_event_list(Connection& db, const EventFilter& filter, JsonWriter& out) {
  Statement statement = TRY(prepare_event_list(db, filter));
  // Prepared once for the whole list and rebound for each event by each_event_material.
  Statement materials = TRY(db.prepare(kEventMaterialsSql));
  out.begin_array();
  while (TRY(statement.step())) {
    // Borrowed views into the current row, valid only until the statement steps again, so the
    // whole event is written before the next step.
    const BasicEventFields<std::string_view> event = read_event_columns<std::string_view>(statement);
    TRY(statement.column_status());
    out.begin_object();
    write_event_fields(out, event);
    out.key("materials").begin_array();
    // The event's row stays readable while its materials are read by the other statement.
    TRY(each_event_material<std::string_view>(materials, event.id,
                                              [&](const BasicEventMaterialRef<std::string_view>& material) {
                                                write_event_material(out, material);
                                              }));
    // Closes the materials array and the event object; an event with no materials gets an empty
    // array.
    out.end_array().end_object();
  }
  out.end_array();
  return {};
}

// The owned counterpart of a list row, with the same keys in the same order.
void write_case_event(JsonWriter& out, const CaseEvent& event) {
  out.begin_object();
  write_event_fields(out, event);
  out.key("materials").begin_array();
  for (const EventMaterialRef& material : event.materials) write_event_material(out, material);
  out.end_array().end_object();
}

}  // namespace qinghe
