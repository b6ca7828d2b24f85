#pragma once
// The lawyer's work records: internal or client-visible notes on a case,
// draft or confirmed, each later save raising the version.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "ledger/ledger_arguments.h"
#include "util/json_writer.h"

namespace qinghe {

inline constexpr std::string_view kVisibilities[] = {"internal", "client"};
inline constexpr std::string_view kRecordStatuses[] = {"draft", "confirmed"};
inline constexpr std::string_view kWorkRecordNotFoundEntity = "律师工作记录";

// A work record, owned (WorkRecord) or borrowed from a statement row.
template <class Text>
struct BasicWorkRecord {
  Text id;
  Text case_id;
  std::optional<Text> event_id;
  Text title;
  Text body;
  Text visibility;
  Text status;
  std::int64_t version = 1;
  Text created_at;
  Text updated_at;
  std::optional<Text> confirmed_at;  // the latest save's time when it was confirmed
};
using WorkRecord = BasicWorkRecord<std::string>;

// Every record of the case, most recently saved first; an unknown case gives
// an empty list and archived cases are listed like any other.
Result<std::vector<WorkRecord>> list_work_records(Connection& db, std::string_view case_id);
// The same list written as one JSON array, each record as it is read.
Status write_work_record_list(Connection& db, std::string_view case_id, JsonWriter& out);
// The record, or NotFound 律师工作记录.
Result<WorkRecord> load_work_record(Connection& db, std::string_view record_id);

// Creates (no id or an empty one) or replaces every editable field of a
// record, after checking in order: an active case, visibility, status, title,
// and a linked event of the same case. An empty eventId means no link, like
// none. A record never moves to another case. Answers the row read back.
// The checks and the write run under the write lock, so another process
// cannot archive the case in between.
Result<WorkRecord> save_work_record(Connection& db, const WorkRecordInput& input);

// Writes one WorkRecord object (defined for std::string and std::string_view texts).
template <class Text>
void write_work_record(JsonWriter& out, const BasicWorkRecord<Text>& record);

}  // namespace qinghe
