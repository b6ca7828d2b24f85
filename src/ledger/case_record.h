#pragma once
// The sixteen fields of a case, read through one select list, and the two
// lookups every guarded write of the ledger, the archive and the reports uses.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "util/json_writer.h"
#include "util/member_count.h"

namespace qinghe {

// The fields of a case with their texts owned (CaseRecord) or borrowed from a
// statement row (CaseRecordView, valid until the statement steps on).
template <class Text>
struct BasicCaseRecord {
  Text id;
  Text title;
  Text case_number;
  Text cause;
  Text stage;
  Text representation;
  Text client_name;
  Text opponent_name;
  Text court;
  Text lawyer;
  std::optional<std::int64_t> amount_cents;
  Text commissioned_on;
  Text summary;
  Text status;
  Text created_at;
  Text updated_at;
};
using CaseRecord = BasicCaseRecord<std::string>;
using CaseRecordView = BasicCaseRecord<std::string_view>;

inline constexpr std::string_view kCaseColumns =
    "c.id, c.title, c.case_number, c.cause, c.stage, c.representation, c.client_name, c.opponent_name, c.court, "
    "c.lawyer, c.amount_cents, c.commissioned_on, c.summary, c.status, c.created_at, c.updated_at";
// The number of columns in kCaseColumns: a query that selects more after them
// reads its own columns from this position on.
inline constexpr int kCaseColumnCount = 16;
static_assert(std::ranges::count(kCaseColumns, ',') + 1 == kCaseColumnCount);
static_assert(member_count<CaseRecord>() == kCaseColumnCount);

inline constexpr std::string_view kCaseNotFoundEntity = "案件";
inline constexpr std::string_view kCaseArchivedMessage = "案卷已归档，不能新增记录；请先恢复案卷";

// Reads the first kCaseColumnCount columns in kCaseColumns order (defined for
// CaseRecord and CaseRecordView).
template <class Text>
BasicCaseRecord<Text> read_case_columns(Statement& row);
inline CaseRecord read_case_row(Statement& row) { return read_case_columns<std::string>(row); }
// Writes the sixteen keys (id … updatedAt) into an open object.
template <class Text>
void write_case_record_fields(JsonWriter& out, const BasicCaseRecord<Text>& record);

// The case with `case_id`, or NotFound 案件 with the id as passed.
Result<CaseRecord> load_case(Connection& db, std::string_view case_id);
// The case when its status is exactly "active"; NotFound 案件, or Conflict
// "案卷已归档，不能新增记录；请先恢复案卷".
Result<CaseRecord> ensure_case_active(Connection& db, std::string_view case_id);

}  // namespace qinghe
