#include "materials/material_record.h"

#include "db/workspace_db.h"
#include "util/text.h"

namespace qinghe {
namespace {

const std::string kLoadMaterialSql = fill("{} WHERE m.id = ?1", {kMaterialSelect});

}  // namespace

std::string material_absolute_path(std::string_view root, std::string_view stored_path) {
  return to_valid_utf8(join_path(root, stored_path));
}

Material read_material_row(Statement& row, std::string_view root) {
  Material material;
  material.id = row.text(0);
  material.case_id = row.text(1);
  material.event_id = row.optional_text(2);
  material.original_name = row.text(3);
  material.stored_path = row.text(4);
  material.absolute_path = material_absolute_path(root, material.stored_path);
  material.media_type = row.text(5);
  material.media_kind = row.text(6);
  material.category = row.text(7);
  material.source = row.text(8);
  material.size_bytes = row.integer(9);
  material.sha256 = row.text(10);
  material.note = row.text(11);
  material.status = row.text(12);
  material.archived_at = row.text(13);
  material.last_checked_at = row.optional_text(14);
  material.case_title = row.text(15);
  material.event_title = row.optional_text(16);
  return material;
}

void write_material(JsonWriter& out, const Material& material) {
  out.begin_object()
      .field("id", material.id)
      .field("caseId", material.case_id)
      .field("eventId", material.event_id)
      .field("originalName", material.original_name)
      .field("storedPath", material.stored_path)
      .field("absolutePath", material.absolute_path)
      .field("mediaType", material.media_type)
      .field("mediaKind", material.media_kind)
      .field("category", material.category)
      .field("source", material.source)
      .field("sizeBytes", material.size_bytes)
      .field("sha256", material.sha256)
      .field("note", material.note)
      .field("status", material.status)
      .field("archivedAt", material.archived_at)
      .field("lastCheckedAt", material.last_checked_at)
      .field("caseTitle", material.case_title)
      .field("eventTitle", material.event_title)
      .end_object();
}

std::string material_list_reply(const std::vector<Material>& materials) {
  JsonWriter out;
  out.begin_array();
  for (const Material& material : materials) write_material(out, material);
  out.end_array();
  return out.take();
}

Result<Material> load_material(Connection& db, std::string_view root, std::string_view id) {
  Statement statement = TRY(db.prepare(kLoadMaterialSql));
  statement.bind(1, id);
  auto material = TRY(first_row(statement, [&](Statement& row) { return read_material_row(row, root); }));
  if (!material) return std::unexpected(AppError::not_found(std::string(kMaterialNotFoundEntity), std::string(id)));
  return std::move(*material);
}

}  // namespace qinghe
