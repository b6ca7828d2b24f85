#include "ledger/event_writes.h"

#include "db/transaction.h"
#include "ledger/case_record.h"
#include "ledger/event_insert.h"
#include "ledger/ledger_sql.h"
#include "util/checks.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {

const std::string_view kUpdateEventSql =
    "UPDATE case_events SET event_type = ?2, title = ?3, summary = ?4, occurred_at = ?5, "
    "updated_at = ?6, participants = ?7, backfilled = ?8 "
    "WHERE id = ?1";

namespace {

// The fields that create and update check alike, in their order.
struct CheckedEventFields {
  std::string title;
  Instant occurred;
  std::string occurred_at;  // Timestamp form, milliseconds truncated
};

Result<CheckedEventFields> check_event_fields(const EventInput& input) {
  TRY(check_allowed("事项类型", input.event_type, kEventTypes));
  std::string title = TRY(required_text("一句话记录", input.title));
  const Instant occurred = TRY(parse_rfc3339(input.occurred_at));
  TRY(ensure_not_future(occurred));
  // The flag is decided on the instant as stored, so that it agrees with the texts.
  return CheckedEventFields{std::move(title), truncate_to_millis(occurred), format_timestamp(occurred)};
}

}  // namespace

Result<CaseEvent> create_event(Connection& db, const EventInput& input) {
  // The case is checked and written under the write lock: another process
  // cannot archive it between the check and the write.
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  TRY(ensure_case_active(db, input.case_id));
  const CheckedEventFields fields = TRY(check_event_fields(input));
  const std::string_view source =
      input.source && !input.source->empty() ? std::string_view(*input.source) : kDefaultEventSource;
  TRY(check_allowed("事件来源", source, kEventSources));
  const std::string summary = trim(input.summary);
  const std::string participants = trim(input.participants);
  const std::string id = TRY(insert_event(db, NewEvent{input.case_id, input.event_type, fields.title, summary,
                                                       fields.occurred, participants, source, now_instant()}));
  TRY(transaction.commit());
  return load_event(db, id);
}

Result<CaseEvent> update_event(Connection& db, std::string_view event_id, const EventInput& input) {
  Transaction transaction = TRY(Transaction::begin_immediate(db));  // as in create_event
  const CaseEvent stored = TRY(load_event(db, event_id));
  if (input.case_id != stored.case_id) return AppError::validation("不能把办案事件移动到其他案卷");
  TRY(ensure_case_active(db, stored.case_id));
  const CheckedEventFields fields = TRY(check_event_fields(input));
  const Instant created = TRY(parse_rfc3339(stored.created_at));
  const bool backfilled = is_backfilled(fields.occurred, created);
  const std::string now = now_timestamp();

  Statement update = TRY(db.prepare(kUpdateEventSql));
  update.bind(1, event_id)
      .bind(2, input.event_type)
      .bind(3, fields.title)
      .bind(4, trim_view(input.summary))
      .bind(5, fields.occurred_at)
      .bind(6, now)
      .bind(7, trim_view(input.participants))
      .bind(8, backfilled ? 1 : 0);
  TRY(update.run());
  TRY(transaction.commit());
  return load_event(db, event_id);
}

}  // namespace qinghe
