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

struct Material {
  std::string id;
  std::string case_id;
  std::optional<std::string> event_id;
  std::string original_name;
  std::string stored_path;    // relative to the workspace root, "/" separators
  std::string absolute_path;  // the root joined with stored_path, as text
  std::string media_type;
  std::string media_kind;
  std::string category;
  std::string source;
  std::int64_t size_bytes = 0;
  std::string sha256;
  std::string note;
  std::string status;
  std::string archived_at;
  std::optional<std::string> last_checked_at;
  std::string case_title;
  std::optional<std::string> event_title;
};

// Columns 0–16: the material's fields, then the case's title and the linked event's title.
inline constexpr std::string_view kMaterialSelect =
    "SELECT m.id, m.case_id, m.event_id, m.original_name, m.stored_path, m.media_type, m.media_kind, m.category, "
    "m.source, m.size_bytes, m.sha256, m.note, m.status, m.archived_at, m.last_checked_at, c.title, e.title "
    "FROM materials m JOIN cases c ON c.id = m.case_id LEFT JOIN case_events e ON e.id = m.event_id";

// A material with its texts borrowed: from a Material, or straight from a row
// of kMaterialSelect (then valid until the statement steps on), so that long
// lists are written without copying every text first.
struct MaterialView {
  std::string_view id;
  std::string_view case_id;
  std::optional<std::string_view> event_id;
  std::string_view original_name;
  std::string_view stored_path;
  std::string_view absolute_path;
  std::string_view media_type;
  std::string_view media_kind;
  std::string_view category;
  std::string_view source;
  std::int64_t size_bytes = 0;
  std::string_view sha256;
  std::string_view note;
  std::string_view status;
  std::string_view archived_at;
  std::optional<std::string_view> last_checked_at;
  std::string_view case_title;
  std::optional<std::string_view> event_title;
};

// One row of kMaterialSelect. The view's absolute path is composed in `path_buffer`.
MaterialView read_material_view(Statement& row, std::string_view root, std::string& path_buffer);
Material read_material_row(Statement& row, std::string_view root);

MaterialView view_of(const Material& material);
Material to_material(const MaterialView& material);

// Writes one Material object, every key in the record's order.
void write_material(JsonWriter& out, const MaterialView& material);
void write_material(JsonWriter& out, const Material& material);
// The JSON array of the materials, in the order given.
std::string material_list_reply(const std::vector<Material>& materials);

// The material with `id`, or NotFound 材料 with the id as passed.
Result<Material> load_material(Connection& db, std::string_view root, std::string_view id);

}  // namespace qinghe
