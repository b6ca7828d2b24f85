#pragma once
// Reading case events: one event or a filtered list, each with the materials
// archived for it, and the reply form of an event.

#include <string>
#include <string_view>
#include <vector>

#include "commands/records.h"
#include "db/connection.h"
#include "util/json_writer.h"

namespace qinghe {

struct EventMaterialRef {
  std::string id;
  std::string original_name;
  std::string status;  // "archived" or "missing"
};

struct CaseEvent {
  std::string id;
  std::string case_id;
  std::string event_type;
  std::string title;
  std::string summary;
  std::string occurred_at;
  std::string created_at;
  std::string updated_at;
  std::string participants;
  std::string status;
  std::string source;
  bool backfilled = false;
  std::vector<EventMaterialRef> materials;  // oldest archived first
};

// The select list read_event_row reads, in the record's order.
inline constexpr std::string_view kEventColumns =
    "id, case_id, event_type, title, summary, occurred_at, created_at, updated_at, participants, status, source, "
    "backfilled";

// Eleven text columns, then backfilled as an integer (anything but 0 is true).
CaseEvent read_event_row(Statement& row);
// The materials linked to the event, archived and missing alike, oldest archived first.
Result<std::vector<EventMaterialRef>> load_event_materials(Connection& db, std::string_view event_id);
// The event with its materials, or NotFound 办案事件.
Result<CaseEvent> load_event(Connection& db, std::string_view event_id);

// Events passing the filter, latest occurrence first (then latest recorded),
// each with its materials. Empty caseId/from/to texts and an eventTypes list
// of only empty entries switch their filter off; period bounds are inclusive
// text comparisons; the trimmed query is searched unescaped in title, summary
// and participants, so '%' and '_' act as wildcards there.
Result<std::vector<CaseEvent>> list_events(Connection& db, const EventFilter& filter);

// Writes one CaseEvent object with its materials.
void write_case_event(JsonWriter& out, const CaseEvent& event);

}  // namespace qinghe
