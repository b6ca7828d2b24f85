#pragma once
// A saved deliverable version as the commands answer it, read through one
// select list that joins the case for its current title.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/sql_text.h"
#include "util/json_writer.h"
#include "util/result.h"

namespace qinghe {

// A deliverable version, owned (Deliverable) or borrowed from a statement row.
template <class Text>
struct BasicDeliverable {
  Text id;
  Text case_id;
  Text case_title;
  Text kind;
  Text title;
  Text period_start;
  Text period_end;
  Text body;
  Text format;
  Text options_json;      // the stored value as compact JSON; {} when the text does not parse
  Text source_refs_json;  // the stored value as compact JSON; [] when the text does not parse
  std::int64_t version = 0;
  Text created_at;
  Text updated_at;
  std::optional<Text> exported_at;
  std::optional<Text> export_path;
};
using Deliverable = BasicDeliverable<std::string>;

inline constexpr std::string_view kDeliverableNotFoundEntity = "输出物";

inline constexpr std::string_view kDeliverableColumns =
    "SELECT d.id, d.case_id, c.title, d.kind, d.title, d.period_start, d.period_end, d.body, d.format, "
    "d.options_json, d.source_refs_json, d.version, d.created_at, d.updated_at, d.exported_at, d.export_path ";
inline constexpr std::string_view kDeliverableFrom = "FROM deliverables d JOIN cases c ON c.id = d.case_id";
inline constexpr std::string_view kDeliverableSelect = joined_sql<kDeliverableColumns, kDeliverableFrom>;

// Reads columns 0–15 of kDeliverableSelect; the two JSON columns are parsed
// and written back in their canonical compact form.
Deliverable read_deliverable_row(Statement& row);

// The whole record as one JSON object, keys in reply order; options and
// sourceRefs as JSON values, not texts. Defined for std::string and
// std::string_view texts.
template <class Text>
void write_deliverable(JsonWriter& out, const BasicDeliverable<Text>& deliverable);
std::string serialize_deliverable(const Deliverable& deliverable);

// The version with `deliverable_id`, or NotFound 输出物 with the id as passed.
Result<Deliverable> load_deliverable(Connection& db, std::string_view deliverable_id);

// The form of the list statement that write_deliverable_list runs for
// `case_id`: kListAllDeliverablesSql when it is empty (no parameter), else
// kListCaseDeliverablesSql (:case_id).
std::string_view list_deliverables_sql(std::string_view case_id);

// Every version of the case (every case when `case_id` is empty), newest
// first, written whole as one JSON array row by row, without holding them all.
Status write_deliverable_list(Connection& db, std::string_view case_id, JsonWriter& out);

}  // namespace qinghe
