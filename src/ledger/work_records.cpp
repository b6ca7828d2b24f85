/*
 * Reads and saves a case's work records in the work_records table. The list and load statements
 * are built from one column list, so read_work_record_columns reads positions 0 to 10 for both.
 * The list comes either as owned records or as a JSON array written from borrowed views of each
 * row. save_work_record runs all checks and the write inside one immediate transaction. It updates
 * when an id is given and otherwise inserts under a new id, then answers by loading the row again
 * after the commit.
 */
#include "ledger/work_records.h"

#include "db/sql_text.h"
#include "db/transaction.h"
#include "ledger/case_record.h"
#include "ledger/event_insert.h"
#include "ledger/ledger_sql.h"
#include "util/checks.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {
namespace {

// This order fixes the indexes in read_work_record_columns, for example version at 7 and
// confirmed_at at 10.
constexpr std::string_view kWorkRecordColumns =
    "id, case_id, event_id, title, body, visibility, status, version, created_at, updated_at, confirmed_at";
constexpr std::string_view kSelect = "SELECT ";
// Rows with the same updated_at come in no set order.
constexpr std::string_view kOfCaseNewestFirst = " FROM work_records WHERE case_id = ?1 ORDER BY updated_at DESC";
constexpr std::string_view kById = " FROM work_records WHERE id = ?1";

}  // namespace

const std::string_view kListWorkRecordsSql = joined_sql<kSelect, kWorkRecordColumns, kOfCaseNewestFirst>;
const std::string_view kLoadWorkRecordSql = joined_sql<kSelect, kWorkRecordColumns, kById>;
// The statement raises version itself and never sets case_id or created_at. confirmed_at is
// overwritten on every save, so saving as draft clears an earlier confirmation.
const std::string_view kUpdateWorkRecordSql =
    "UPDATE work_records SET event_id = ?2, title = ?3, body = ?4, visibility = ?5, status = ?6, "
    "version = version + 1, updated_at = ?7, confirmed_at = ?8 WHERE id = ?1";
// ?8 fills both created_at and updated_at, so a new record has equal times and version 1.
const std::string_view kInsertWorkRecordSql =
    "INSERT INTO work_records (id, case_id, event_id, title, body, visibility, status, version, created_at, "
    "updated_at, confirmed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?8, ?9)";

namespace {

template <class Text>
BasicWorkRecord<Text> read_work_record_columns(Statement& row) {
  BasicWorkRecord<Text> record;
  record.id = row.text_as<Text>(0);
  record.case_id = row.text_as<Text>(1);
  record.event_id = row.optional_text_as<Text>(2);
  record.title = row.text_as<Text>(3);
  record.body = row.text_as<Text>(4);
  record.visibility = row.text_as<Text>(5);
  record.status = row.text_as<Text>(6);
  // version is the one column read as an integer rather than as text.
  record.version = row.integer(7);
  record.created_at = row.text_as<Text>(8);
  record.updated_at = row.text_as<Text>(9);
  record.confirmed_at = row.optional_text_as<Text>(10);
  return record;
}

WorkRecord read_work_record_row(Statement& row) { return read_work_record_columns<std::string>(row); }

// Turns an empty event id into no link, so "" never reaches the event check or the row.
std::optional<std::string> linked_event(const WorkRecordInput& input) {
  if (!input.event_id || input.event_id->empty()) return std::nullopt;
  return input.event_id;
}

// Without a link there is nothing to check. Otherwise the event must belong to the same case, and
// kLinkedEventOfAnotherCase is the refusal when it does not.
Status check_linked_event(Connection& db, const std::optional<std::string>& event_id, std::string_view case_id) {
  if (!event_id) return {};
  return ensure_event_in_case(db, *event_id, case_id, kLinkedEventOfAnotherCase);
}

}  // namespace

Result<std::vector<WorkRecord>> list_work_records(Connection& db, std::string_view case_id) {
  Statement statement = TRY(db.prepare(kListWorkRecordsSql));
  statement.bind(1, case_id);
  return collect_rows(statement, read_work_record_row);
}

// The views in each record borrow from the current row. That is why each record is written before
// the next step, and column_status is checked first, so a column of the wrong storage type stops
// the list.
Status write_work_record_list(Connection& db, std::string_view case_id, JsonWriter& out) {
  Statement statement = TRY(db.prepare(kListWorkRecordsSql));
  statement.bind(1, case_id);
  out.begin_array();
  while (TRY(statement.step())) {
    const BasicWorkRecord<std::string_view> record = read_work_record_columns<std::string_view>(statement);
    TRY(statement.column_status());
    write_work_record(out, record);
  }
  out.end_array();
  return {};
}

Result<WorkRecord> load_work_record(Connection& db, std::string_view record_id) {
  Statement statement = TRY(db.prepare(kLoadWorkRecordSql));
  statement.bind(1, record_id);
  auto record = TRY(first_row(statement, read_work_record_row));
  if (!record) return AppError::not_found(std::string(kWorkRecordNotFoundEntity), std::string(record_id));
  return std::move(*record);
}

Result<WorkRecord> save_work_record(Connection& db, const WorkRecordInput& input) {
  // The case is checked and written under the write lock: another process
  // cannot archive it between the check and the write.
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  TRY(ensure_case_active(db, input.case_id));
  TRY(check_allowed("记录可见范围", input.visibility, kVisibilities));
  TRY(check_allowed("记录状态", input.status, kRecordStatuses));
  const std::string title = TRY(required_text("记录标题", input.title));
  const std::string_view body = trim_view(input.body);
  const std::optional<std::string> event_id = linked_event(input);
  TRY(check_linked_event(db, event_id, input.case_id));
  const std::string now = now_timestamp();
  // For example, status "confirmed" stamps the save time, while "draft" gives none.
  const std::optional<std::string> confirmed_at =
      input.status == "confirmed" ? std::optional<std::string>(now) : std::nullopt;

  // An empty id counts as no id and leads to an insert.
  if (input.id && !input.id->empty()) {
    // An unknown id ends the save with NotFound 律师工作记录.
    const WorkRecord stored = TRY(load_work_record(db, *input.id));
    // The active-case check ran on input.case_id, so this refusal also keeps an update to a record
    // of another case, possibly archived, from going through.
    if (stored.case_id != input.case_id) return AppError::validation("不能把工作记录移动到其他案卷");
    Statement update = TRY(db.prepare(kUpdateWorkRecordSql));
    update.bind(1, *input.id)
        .bind(2, event_id)
        .bind(3, title)
        .bind(4, body)
        .bind(5, input.visibility)
        .bind(6, input.status)
        .bind(7, now)
        .bind(8, confirmed_at);
    TRY(update.run());
    TRY(transaction.commit());
    // The row is read back after the commit, so the answer shows the raised version and the stored
    // times.
    return load_work_record(db, *input.id);
  }

  const std::string id = new_id();
  Statement insert = TRY(db.prepare(kInsertWorkRecordSql));
  insert.bind(1, id)
      .bind(2, input.case_id)
      .bind(3, event_id)
      .bind(4, title)
      .bind(5, body)
      .bind(6, input.visibility)
      .bind(7, input.status)
      .bind(8, now)
      .bind(9, confirmed_at);
  TRY(insert.run());
  TRY(transaction.commit());
  return load_work_record(db, id);
}

// Optional fields and the integer version go through the writer's overloads for their types.
template <class Text>
void write_work_record(JsonWriter& out, const BasicWorkRecord<Text>& record) {
  out.begin_object()
      .field("id", record.id)
      .field("caseId", record.case_id)
      .field("eventId", record.event_id)
      .field("title", record.title)
      .field("body", record.body)
      .field("visibility", record.visibility)
      .field("status", record.status)
      .field("version", record.version)
      .field("createdAt", record.created_at)
      .field("updatedAt", record.updated_at)
      .field("confirmedAt", record.confirmed_at)
      .end_object();
}

// These are the two instantiations the header promises; no other Text type is defined.
template void write_work_record(JsonWriter&, const WorkRecord&);
template void write_work_record(JsonWriter&, const BasicWorkRecord<std::string_view>&);

}  // namespace qinghe
