#include "reports/deliverable_record.h"

#include "db/sql_text.h"
#include "reports/deliverable_sql.h"
#include "reports/stored_json.h"
#include "util/text.h"

namespace qinghe {

namespace {
constexpr std::string_view kById = " WHERE d.id = ?1";
constexpr std::string_view kOfCaseNewestFirst =
    " WHERE (:case_id = '' OR d.case_id = :case_id) ORDER BY d.created_at DESC";
// The list in two forms, because SQLite plans the one statement above by
// walking the (case_id, created_at) index from end to end, with or without a
// case: one case's versions are then found among every case's, and every
// version's row is read in the index's order, so that in a large workspace the
// same table pages are read again and again. Every case reads the table from
// front to back instead, and sorts; one case takes its versions from the index
// already newest first. Versions saved in the same millisecond come case by
// case, then in the order they were saved, as the one statement gives them.
constexpr std::string_view kEveryCaseNewestFirst =
    "FROM deliverables d NOT INDEXED JOIN cases c ON c.id = d.case_id ORDER BY d.created_at DESC, d.case_id";
constexpr std::string_view kOneCaseNewestFirst = " WHERE d.case_id = :case_id ORDER BY d.created_at DESC";
}  // namespace
const std::string_view kLoadDeliverableSql = joined_sql<kDeliverableSelect, kById>;
const std::string_view kListDeliverablesSql = joined_sql<kDeliverableSelect, kOfCaseNewestFirst>;
const std::string_view kListAllDeliverablesSql = joined_sql<kDeliverableColumns, kEveryCaseNewestFirst>;
const std::string_view kListCaseDeliverablesSql = joined_sql<kDeliverableSelect, kOneCaseNewestFirst>;

std::string_view list_deliverables_sql(std::string_view case_id) {
  return case_id.empty() ? kListAllDeliverablesSql : kListCaseDeliverablesSql;
}

namespace {

// Reads one row; a JSON column not stored in canonical form is rewritten into
// its buffer, which must outlive a borrowed result.
template <class Text>
BasicDeliverable<Text> read_deliverable_columns(Statement& row, std::string& options_buffer,
                                                std::string& source_refs_buffer) {
  BasicDeliverable<Text> deliverable;
  deliverable.id = row.text_as<Text>(0);
  deliverable.case_id = row.text_as<Text>(1);
  deliverable.case_title = row.text_as<Text>(2);
  deliverable.kind = row.text_as<Text>(3);
  deliverable.title = row.text_as<Text>(4);
  deliverable.period_start = row.text_as<Text>(5);
  deliverable.period_end = row.text_as<Text>(6);
  deliverable.body = row.text_as<Text>(7);
  deliverable.format = row.text_as<Text>(8);
  deliverable.options_json = Text(stored_json_view(row.text_view(9), "{}", options_buffer));
  deliverable.source_refs_json = Text(stored_json_view(row.text_view(10), "[]", source_refs_buffer));
  deliverable.version = row.integer(11);
  deliverable.created_at = row.text_as<Text>(12);
  deliverable.updated_at = row.text_as<Text>(13);
  deliverable.exported_at = row.optional_text_as<Text>(14);
  deliverable.export_path = row.optional_text_as<Text>(15);
  return deliverable;
}

}  // namespace

Deliverable read_deliverable_row(Statement& row) {
  std::string options_buffer;
  std::string source_refs_buffer;
  return read_deliverable_columns<std::string>(row, options_buffer, source_refs_buffer);
}

template <class Text>
void write_deliverable(JsonWriter& out, const BasicDeliverable<Text>& deliverable) {
  out.begin_object()
      .field("id", deliverable.id)
      .field("caseId", deliverable.case_id)
      .field("caseTitle", deliverable.case_title)
      .field("kind", deliverable.kind)
      .field("title", deliverable.title)
      .field("periodStart", deliverable.period_start)
      .field("periodEnd", deliverable.period_end)
      .field("body", deliverable.body)
      .field("format", deliverable.format);
  out.key("options").raw(deliverable.options_json);
  out.key("sourceRefs").raw(deliverable.source_refs_json);
  out.field("version", deliverable.version)
      .field("createdAt", deliverable.created_at)
      .field("updatedAt", deliverable.updated_at)
      .field("exportedAt", deliverable.exported_at)
      .field("exportPath", deliverable.export_path)
      .end_object();
}
template void write_deliverable(JsonWriter&, const Deliverable&);
template void write_deliverable(JsonWriter&, const BasicDeliverable<std::string_view>&);

std::string serialize_deliverable(const Deliverable& deliverable) {
  JsonWriter out;
  write_deliverable(out, deliverable);
  return out.take();
}

Result<Deliverable> load_deliverable(Connection& db, std::string_view deliverable_id) {
  Statement statement = TRY(db.prepare(kLoadDeliverableSql));
  statement.bind(1, deliverable_id);
  auto row = TRY(first_row(statement, read_deliverable_row));
  if (!row) {
    return AppError::not_found(std::string(kDeliverableNotFoundEntity), std::string(deliverable_id));
  }
  return std::move(*row);
}

Status write_deliverable_list(Connection& db, std::string_view case_id, JsonWriter& out) {
  Statement statement = TRY(db.prepare(list_deliverables_sql(case_id)));
  if (!case_id.empty()) statement.bind(":case_id", case_id);
  std::string options_buffer;
  std::string source_refs_buffer;
  out.begin_array();
  while (TRY(statement.step())) {
    const BasicDeliverable<std::string_view> deliverable =
        read_deliverable_columns<std::string_view>(statement, options_buffer, source_refs_buffer);
    TRY(statement.column_status());
    write_deliverable(out, deliverable);
  }
  out.end_array();
  return {};
}

}  // namespace qinghe
