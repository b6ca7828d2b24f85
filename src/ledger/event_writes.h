#pragma once
// Recording and correcting case events through their commands, with the
// checks (and their order) that decide which message a caller sees.

#include <string_view>

#include "db/connection.h"
#include "ledger/event_reads.h"
#include "ledger/ledger_arguments.h"

namespace qinghe {

inline constexpr std::string_view kEventTypes[] = {"phone",    "meeting", "wechat", "material",
                                                   "document", "hearing", "other"};
inline constexpr std::string_view kEventSources[] = {"manual", "material_archive", "meeting_confirmed", "ai_confirmed",
                                                     "imported"};
inline constexpr std::string_view kDefaultEventSource = "manual";

// Checks, in order: an active case, the type, the title, the occurrence
// (RFC 3339, at most 300 s ahead), the source ("manual" when none or empty).
// Then inserts the event recorded now and answers it read back. The checks
// and the write run under the write lock, so another process cannot archive
// the case in between.
Result<CaseEvent> create_event(Connection& db, const EventInput& input);

// The event must exist and stay in its case, whose case must be active; type,
// title and occurrence are checked as on create, the input's source is
// ignored, and backfilled is measured against the stored creation time.
// Held under the write lock as create_event is.
Result<CaseEvent> update_event(Connection& db, std::string_view event_id, const EventInput& input);

}  // namespace qinghe
