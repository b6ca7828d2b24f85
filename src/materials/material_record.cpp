/*
 * Turns rows of kMaterialSelect into materials that either own their texts or borrow them from the
 * statement, and writes them as JSON objects with camel-case keys. read_material_columns and
 * write_material are templates compiled here only for Material and MaterialView. load_material
 * narrows the select to one id and reads the first row with owned texts.
 */
#include "materials/material_record.h"

#include "db/sql_text.h"
#include "util/fs.h"
#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::string_view kById = " WHERE m.id = ?1";
// The shared select followed by the id filter, joined once into one statement text; ?1 is the
// material id.
const std::string_view kLoadMaterialSql = joined_sql<kMaterialSelect, kById>;

}  // namespace

template <class Text>
BasicMaterial<Text> read_material_columns(Statement& row, std::string_view root, std::string& path_buffer) {
  BasicMaterial<Text> material;
  material.id = row.text_as<Text>(0);
  material.case_id = row.text_as<Text>(1);
  material.event_id = row.optional_text_as<Text>(2);
  material.original_name = row.text_as<Text>(3);
  material.stored_path = row.text_as<Text>(4);
  // As join_path does it, into a buffer the caller may reuse row after row.
  path_buffer.assign(root);
  // Puts exactly one "/" between root and stored path: root "/w" with "attachments/a/x.pdf" gives
  // "/w/attachments/a/x.pdf", and an empty root gives "/attachments/a/x.pdf".
  if (path_buffer.empty() || path_buffer.back() != '/') path_buffer.push_back('/');
  path_buffer.append(material.stored_path);
  // For MaterialView this borrows path_buffer, so the view's absolute_path stays valid only until
  // the buffer is assigned for the next row.
  material.absolute_path = Text(path_buffer);
  material.media_type = row.text_as<Text>(5);
  material.media_kind = row.text_as<Text>(6);
  material.category = row.text_as<Text>(7);
  material.source = row.text_as<Text>(8);
  material.size_bytes = row.integer(9);
  material.sha256 = row.text_as<Text>(10);
  material.note = row.text_as<Text>(11);
  material.status = row.text_as<Text>(12);
  material.archived_at = row.text_as<Text>(13);
  material.last_checked_at = row.optional_text_as<Text>(14);
  material.case_title = row.text_as<Text>(15);
  material.event_title = row.optional_text_as<Text>(16);
  return material;
}

// Explicit instantiations: the template body is only in this file, so these two forms are the ones
// other files can link against.
template Material read_material_columns<std::string>(Statement&, std::string_view, std::string&);
template MaterialView read_material_columns<std::string_view>(Statement&, std::string_view, std::string&);

template <class Text>
void write_material(JsonWriter& out, const BasicMaterial<Text>& material) {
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

template void write_material(JsonWriter&, const Material&);
template void write_material(JsonWriter&, const MaterialView&);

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
  std::string path_buffer;
  // first_row gives an empty optional when no row matches, which becomes NotFound below; a
  // statement error leaves through TRY.
  auto material = TRY(
      first_row(statement, [&](Statement& row) { return read_material_columns<std::string>(row, root, path_buffer); }));
  if (!material) return AppError::not_found(std::string(kMaterialNotFoundEntity), std::string(id));
  return std::move(*material);
}

}  // namespace qinghe
