#pragma once
// What other parts of the program need of case events: the backfilled rule,
// the one insert (also used by the material archive inside its transaction)
// and the check that an event belongs to a case.

#include <string>
#include <string_view>

#include "db/connection.h"
#include "util/time.h"

namespace qinghe {

inline constexpr std::string_view kEventNotFoundEntity = "办案事件";
// The refusal of a record or material linked to an event of another case.
inline constexpr std::string_view kLinkedEventOfAnotherCase = "关联事件不属于当前案卷";

// Recorded more than 900 s after the occurrence, or on another calendar day at +08:00.
bool is_backfilled(Instant occurred, Instant recorded);

struct NewEvent {
  std::string_view case_id;
  std::string_view event_type;
  std::string_view title;
  std::string_view summary;
  Instant occurred;
  std::string_view participants;
  std::string_view source;
  Instant recorded;  // now_instant() of the caller
};

// Inserts a confirmed event and returns its new id. Both instants are stored in
// Timestamp form, and the backfilled flag is decided on them as stored, so that
// it agrees with the texts. Tests nothing itself: the
// caller has checked case, type, source and title; the database's checks and
// foreign keys refuse what slips through (Db). Joins the caller's transaction.
Result<std::string> insert_event(Connection& db, const NewEvent& event);

// Succeeds when the event belongs to the case: NotFound 办案事件 when there is
// no such event, Validation with `message` when it belongs to another case.
// Reads the event's case id only.
Status ensure_event_in_case(Connection& db, std::string_view event_id, std::string_view case_id,
                            std::string_view message);

}  // namespace qinghe
