#pragma once
// Reading case events: one event or a filtered list, each with the materials
// archived for it, and the reply form of an event.

#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "ledger/ledger_arguments.h"
#include "util/json_writer.h"

namespace qinghe {

// A material linked to an event, owned or borrowed from a statement row.
template <class Text>
struct BasicEventMaterialRef {
  Text id;
  Text original_name;
  Text status;  // "archived" or "missing"
};
using EventMaterialRef = BasicEventMaterialRef<std::string>;

// The event's own fields, owned or borrowed from a statement row.
template <class Text>
struct BasicEventFields {
  Text id;
  Text case_id;
  Text event_type;
  Text title;
  Text summary;
  Text occurred_at;
  Text created_at;
  Text updated_at;
  Text participants;
  Text status;
  Text source;
  bool backfilled = false;
};

struct CaseEvent : BasicEventFields<std::string> {
  std::vector<EventMaterialRef> materials;  // oldest archived first
};

// The select list read_event_row reads, in the record's order.
inline constexpr std::string_view kEventColumns =
    "id, case_id, event_type, title, summary, occurred_at, created_at, updated_at, participants, status, source, "
    "backfilled";

// Eleven text columns, then backfilled as an integer (anything but 0 is true);
// defined for std::string and std::string_view.
template <class Text>
BasicEventFields<Text> read_event_columns(Statement& row);
// The materials linked to the event, archived and missing alike, oldest archived first.
Result<std::vector<EventMaterialRef>> load_event_materials(Connection& db, std::string_view event_id);
// The event with its materials, or NotFound 办案事件.
Result<CaseEvent> load_event(Connection& db, std::string_view event_id);

// The list statement for the filter, bound and ready to step: one row per
// event as read_event_columns reads it, latest occurrence first (then latest
// recorded). Empty caseId/from/to texts, a query of white space and an
// eventTypes list of only empty entries switch their filter off; period
// bounds are inclusive text comparisons; the trimmed query is searched
// unescaped in title, summary and participants, so '%' and '_' act as
// wildcards there.
Result<Statement> prepare_event_list(Connection& db, const EventFilter& filter);
// Its text: the reference statement (kListEventsSql) with the filters that
// `filter` switches on written out and the others left out; the same rows in
// the same order. bind_event_list binds the parameters that text names.
std::string_view list_events_sql(const EventFilter& filter);
void bind_event_list(Statement& statement, const EventFilter& filter);

// The events of prepare_event_list written as one JSON array, each with its
// materials as it is read.
Status write_event_list(Connection& db, const EventFilter& filter, JsonWriter& out);

// Writes one CaseEvent object with its materials.
void write_case_event(JsonWriter& out, const CaseEvent& event);

}  // namespace qinghe
