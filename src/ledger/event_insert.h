#pragma once
// What other parts of the program need of case events: the backfilled rule,
// the one insert (also used by the material archive inside its transaction)
// and the lookup of an event's case.

#include <string>
#include <string_view>

#include "db/connection.h"
#include "ledger/case_record.h"
#include "util/time.h"

namespace qinghe {

inline constexpr std::string_view kEventNotFoundEntity = "办案事件";

// Recorded more than 900 s after the occurrence, or on another calendar day at +08:00.
bool is_backfilled(Instant occurred, Instant recorded);

struct NewEvent {
  std::string_view case_id;
  std::string_view event_type;
  std::string_view title;
  std::string_view summary;
  std::string_view occurred_at;   // already in Timestamp form
  std::string_view participants;
  std::string_view source;
  std::string_view recorded_at;   // now_timestamp() of the caller
};

// Inserts a confirmed event and returns its new id. Tests nothing itself: the
// caller has checked case, type, source and title; the database's checks and
// foreign keys refuse what slips through (Db). Joins the caller's transaction.
Result<std::string> insert_event(Connection& db, const NewEvent& event);

// The case that owns the event: NotFound 办案事件 when there is no such event.
Result<CaseRecord> load_event_case(Connection& db, std::string_view event_id);

}  // namespace qinghe
