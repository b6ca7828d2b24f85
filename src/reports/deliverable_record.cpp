#include "reports/deliverable_record.h"

#include "reports/stored_json.h"
#include "util/text.h"

namespace qinghe {
namespace {

const std::string kLoadDeliverableSql = fill("{} WHERE d.id = ?1", {kDeliverableSelect});
const std::string kListDeliverablesSql =
    fill("{} WHERE (:case_id = '' OR d.case_id = :case_id) ORDER BY d.created_at DESC", {kDeliverableSelect});

}  // namespace

Deliverable read_deliverable_row(Statement& row) {
  Deliverable deliverable;
  deliverable.id = row.text(0);
  deliverable.case_id = row.text(1);
  deliverable.case_title = row.text(2);
  deliverable.kind = row.text(3);
  deliverable.title = row.text(4);
  deliverable.period_start = row.text(5);
  deliverable.period_end = row.text(6);
  deliverable.body = row.text(7);
  deliverable.format = row.text(8);
  deliverable.options_json = read_stored_json(row.text(9), "{}");
  deliverable.source_refs_json = read_stored_json(row.text(10), "[]");
  deliverable.version = row.integer(11);
  deliverable.created_at = row.text(12);
  deliverable.updated_at = row.text(13);
  deliverable.exported_at = row.optional_text(14);
  deliverable.export_path = row.optional_text(15);
  return deliverable;
}

void write_deliverable(JsonWriter& out, const Deliverable& deliverable) {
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
    return std::unexpected(
        AppError::not_found(std::string(kDeliverableNotFoundEntity), std::string(deliverable_id)));
  }
  return std::move(*row);
}

Status write_deliverable_list(Connection& db, std::string_view case_id, JsonWriter& out) {
  Statement statement = TRY(db.prepare(kListDeliverablesSql));
  statement.bind(":case_id", case_id);
  out.begin_array();
  while (TRY(statement.step())) {
    const Deliverable deliverable = read_deliverable_row(statement);
    TRY(statement.column_status());
    write_deliverable(out, deliverable);
  }
  out.end_array();
  return ok();
}

}  // namespace qinghe
