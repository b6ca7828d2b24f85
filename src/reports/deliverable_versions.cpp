#include "reports/deliverable_versions.h"

#include "db/transaction.h"
#include "ledger/case_record.h"
#include "reports/deliverable_sql.h"
#include "reports/vocabularies.h"
#include "util/checks.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {

const std::string_view kNextVersionSql =
    "SELECT COALESCE(MAX(version), 0) + 1 FROM deliverables WHERE case_id = ?1 AND kind = ?2";
const std::string_view kInsertDeliverableSql =
    "INSERT INTO deliverables (id, case_id, kind, title, period_start, period_end, body, format, options_json, "
    "source_refs_json, version, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)";

namespace {

constexpr std::string_view kDefaultFormat = "markdown";

Status check_stored_json_shapes(const ReportSaveInput& input) {
  using Type = JsonText::Type;
  if (input.options.type != Type::Object && input.options.type != Type::Null) {
    return AppError::validation("输出选项必须是对象");
  }
  if (input.source_refs.type != Type::Array && input.source_refs.type != Type::Null) {
    return AppError::validation("来源引用必须是数组");
  }
  return {};
}

}  // namespace

Result<std::int64_t> next_deliverable_version(Connection& db, std::string_view case_id, std::string_view kind) {
  Statement statement = TRY(db.prepare(kNextVersionSql));
  statement.bind(1, case_id).bind(2, kind);
  const auto version = TRY(first_row(statement, [](Statement& row) { return row.integer(0); }));
  return version.value_or(1);
}

Result<Deliverable> save_deliverable(Connection& db, const ReportSaveInput& input) {
  // An archived case still takes new versions: only its existence matters.
  TRY(load_case(db, input.case_id));
  TRY(check_allowed(kDeliverableKindLabel, input.kind, kDeliverableKinds));
  std::string format = trim(input.format);
  if (format.empty()) format = kDefaultFormat;
  TRY(check_allowed(kExportFormatLabel, format, kExportFormats));
  const std::string title = TRY(required_text("输出物标题", input.title));
  const std::string body = TRY(required_text("输出物正文", input.body));
  // The period is only tested; the texts are stored as received.
  TRY(parse_rfc3339(input.period_start));
  TRY(parse_rfc3339(input.period_end));
  TRY(check_stored_json_shapes(input));

  // The next number is read and taken under the write lock: a save of
  // another process cannot read the same number in between.
  Transaction transaction = TRY(Transaction::begin_immediate(db));
  const std::int64_t version = TRY(next_deliverable_version(db, input.case_id, input.kind));
  const std::string id = new_id();
  const std::string now = now_timestamp();
  Statement insert = TRY(db.prepare(kInsertDeliverableSql));
  // The decoded options and sourceRefs are already compact with sorted keys.
  insert.bind(1, id)
      .bind(2, input.case_id)
      .bind(3, input.kind)
      .bind(4, title)
      .bind(5, input.period_start)
      .bind(6, input.period_end)
      .bind(7, body)
      .bind(8, format)
      .bind(9, input.options.compact)
      .bind(10, input.source_refs.compact)
      .bind(11, version)
      .bind(12, now);
  TRY(insert.run());
  TRY(transaction.commit());
  return load_deliverable(db, id);
}

}  // namespace qinghe
