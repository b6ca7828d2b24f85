/*
 * Inserts confirmed case events, decides whether an event counts as backfilled, and checks that an
 * event belongs to a given case. insert_event truncates both instants to milliseconds before it
 * applies is_backfilled, then stores them formatted. ensure_event_in_case reads nothing but the
 * owning case id.
 */
#include "ledger/event_insert.h"

#include "ledger/ledger_sql.h"
#include "util/ids.h"

namespace qinghe {

const std::string_view kInsertEventSql =
    "INSERT INTO case_events (id, case_id, event_type, title, summary, occurred_at, "
    "created_at, updated_at, participants, status, source, backfilled) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, 'confirmed', ?9, ?10)";
const std::string_view kEventCaseIdSql = "SELECT case_id FROM case_events WHERE id = ?1";

namespace {

// Fifteen minutes, the delay that is not yet late.
constexpr std::int64_t kBackfillSeconds = 900;

}  // namespace

bool is_backfilled(Instant occurred, Instant recorded) {
  // Example: an occurrence at 10:00:00.5 gives a limit of 10:15:00.5. A recording at 10:15:00.6 is
  // backfilled, and one exactly at the limit is not.
  const Instant late_limit{occurred.seconds + kBackfillSeconds, occurred.nanos};
  if (recorded > late_limit) return true;
  // Within the window a different date still counts, for example occurred 23:58 and recorded 00:05
  // the next day.
  return date_text_cn(occurred) != date_text_cn(recorded);
}

Result<std::string> insert_event(Connection& db, const NewEvent& event) {
  const bool backfilled = is_backfilled(truncate_to_millis(event.occurred), truncate_to_millis(event.recorded));
  std::string id = new_id();
  Statement insert = TRY(db.prepare(kInsertEventSql));
  insert.bind(1, id)
      .bind(2, event.case_id)
      .bind(3, event.event_type)
      .bind(4, event.title)
      .bind(5, event.summary)
      .bind(6, format_timestamp(event.occurred))
      .bind(7, format_timestamp(event.recorded))
      .bind(8, event.participants)
      .bind(9, event.source)
      .bind(10, backfilled ? 1 : 0);
  TRY(insert.run());
  return id;
}

Status ensure_event_in_case(Connection& db, std::string_view event_id, std::string_view case_id,
                            std::string_view message) {
  Statement statement = TRY(db.prepare(kEventCaseIdSql));
  statement.bind(1, event_id);
  const auto owner = TRY(first_row(statement, [](Statement& row) { return row.text(0); }));
  if (!owner) return AppError::not_found(std::string(kEventNotFoundEntity), std::string(event_id));
  // An event found under another case is a Validation failure with the caller's message, not
  // NotFound.
  if (*owner != case_id) return AppError::validation(std::string(message));
  return {};
}

}  // namespace qinghe
