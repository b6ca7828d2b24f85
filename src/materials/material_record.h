#pragma once
// The Material record every material command answers, read through one select
// (kMaterialSelect) and written in one key order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "util/json_writer.h"

namespace qinghe {

inline constexpr std::string_view kMaterialNotFoundEntity = "材料";
inline constexpr std::string_view kMaterialStatuses[] = {"archived", "missing"};

// The fields of a material with their texts owned (Material) or borrowed
// (MaterialView): from a row of kMaterialSelect, valid until the statement
// steps on, so that long lists are written without copying every text first.
template <class Text>
struct BasicMaterial {
  Text id;
  Text case_id;
  std::optional<Text> event_id;
  Text original_name;
  Text stored_path;    // relative to the workspace root, "/" separators
  Text absolute_path;  // the root joined with stored_path, as text
  Text media_type;
  Text media_kind;
  Text category;
  Text source;
  std::int64_t size_bytes = 0;
  Text sha256;
  Text note;
  Text status;
  Text archived_at;
  std::optional<Text> last_checked_at;
  Text case_title;
  std::optional<Text> event_title;
};
using Material = BasicMaterial<std::string>;
using MaterialView = BasicMaterial<std::string_view>;

// Columns 0–16: the material's fields, then the case's title and the linked event's title.
inline constexpr std::string_view kMaterialSelect =
    "SELECT m.id, m.case_id, m.event_id, m.original_name, m.stored_path, m.media_type, m.media_kind, m.category, "
    "m.source, m.size_bytes, m.sha256, m.note, m.status, m.archived_at, m.last_checked_at, c.title, e.title "
    "FROM materials m JOIN cases c ON c.id = m.case_id LEFT JOIN case_events e ON e.id = m.event_id";

// Reads one row of kMaterialSelect (defined for Material and MaterialView).
// The absolute path is composed in `path_buffer`, which a view borrows.
template <class Text>
BasicMaterial<Text> read_material_columns(Statement& row, std::string_view root, std::string& path_buffer);

// Writes one Material object, every key in the record's order (defined for
// Material and MaterialView).
template <class Text>
void write_material(JsonWriter& out, const BasicMaterial<Text>& material);
// The JSON array of the materials, in the order given.
std::string material_list_reply(const std::vector<Material>& materials);

// The material with `id`, or NotFound 材料 with the id as passed.
Result<Material> load_material(Connection& db, std::string_view root, std::string_view id);

}  // namespace qinghe
