#include "materials/material_list.h"

#include "db/sql_text.h"
#include "util/text.h"

namespace qinghe {

// An empty parameter switches its condition off. The search text is not
// escaped: "%" and "_" inside it act as wildcards.
namespace {

constexpr std::string_view kListConditions =
    " WHERE (:case_id = '' OR m.case_id = :case_id) AND (:category = '' OR m.category = :category) "
    "AND (:from = '' OR m.archived_at >= :from) AND (:to = '' OR m.archived_at <= :to) "
    "AND (:query = '' OR m.original_name LIKE :like OR m.note LIKE :like OR c.title LIKE :like) "
    "ORDER BY m.archived_at DESC";

}  // namespace

const std::string_view kListMaterialsSql = joined_sql<kMaterialSelect, kListConditions>;

Status visit_materials(Connection& db, std::string_view root, const MaterialFilter& filter,
                       const std::function<void(const MaterialView&)>& visit) {
  const std::string query = trim(filter.query);
  Statement statement = TRY(db.prepare(kListMaterialsSql));
  statement.bind(":case_id", filter.case_id.value_or(""))
      .bind(":category", trim(filter.category))
      .bind(":from", filter.from.value_or(""))
      .bind(":to", filter.to.value_or(""))
      .bind(":query", query)
      .bind(":like", format_text("%{}%", {query}));
  std::string path_buffer;
  while (TRY(statement.step())) {
    const MaterialView material = read_material_columns<std::string_view>(statement, root, path_buffer);
    TRY(statement.column_status());
    visit(material);
  }
  return {};
}

}  // namespace qinghe
