#include "materials/material_record.h"

#include "db/sql_text.h"
#include "util/fs.h"
#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::string_view kById = " WHERE m.id = ?1";
const std::string_view kLoadMaterialSql = joined_sql<kMaterialSelect, kById>;

}  // namespace

MaterialView read_material_view(Statement& row, std::string_view root, std::string& path_buffer) {
  MaterialView material;
  material.id = row.text_view(0);
  material.case_id = row.text_view(1);
  material.event_id = row.optional_text_view(2);
  material.original_name = row.text_view(3);
  material.stored_path = row.text_view(4);
  // As join_path does it, into a buffer the caller reuses row after row.
  path_buffer.assign(root);
  if (path_buffer.empty() || path_buffer.back() != '/') path_buffer.push_back('/');
  path_buffer.append(material.stored_path);
  material.absolute_path = path_buffer;
  material.media_type = row.text_view(5);
  material.media_kind = row.text_view(6);
  material.category = row.text_view(7);
  material.source = row.text_view(8);
  material.size_bytes = row.integer(9);
  material.sha256 = row.text_view(10);
  material.note = row.text_view(11);
  material.status = row.text_view(12);
  material.archived_at = row.text_view(13);
  material.last_checked_at = row.optional_text_view(14);
  material.case_title = row.text_view(15);
  material.event_title = row.optional_text_view(16);
  return material;
}

Material read_material_row(Statement& row, std::string_view root) {
  std::string path_buffer;
  return to_material(read_material_view(row, root, path_buffer));
}

namespace {

std::optional<std::string_view> borrowed(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::optional<std::string> owned(const std::optional<std::string_view>& text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

MaterialView view_of(const Material& m) {
  return {m.id,     m.case_id,     borrowed(m.event_id), m.original_name, m.stored_path,
          m.absolute_path, m.media_type, m.media_kind, m.category,      m.source,
          m.size_bytes, m.sha256,  m.note,               m.status,        m.archived_at,
          borrowed(m.last_checked_at), m.case_title, borrowed(m.event_title)};
}

Material to_material(const MaterialView& m) {
  return {std::string(m.id),         std::string(m.case_id),     owned(m.event_id),
          std::string(m.original_name), std::string(m.stored_path), std::string(m.absolute_path),
          std::string(m.media_type), std::string(m.media_kind),  std::string(m.category),
          std::string(m.source),     m.size_bytes,               std::string(m.sha256),
          std::string(m.note),       std::string(m.status),      std::string(m.archived_at),
          owned(m.last_checked_at),  std::string(m.case_title),  owned(m.event_title)};
}

void write_material(JsonWriter& out, const MaterialView& material) {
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

void write_material(JsonWriter& out, const Material& material) { write_material(out, view_of(material)); }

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
  if (!material) return AppError::not_found(std::string(kMaterialNotFoundEntity), std::string(id));
  return std::move(*material);
}

}  // namespace qinghe
