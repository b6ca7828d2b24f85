#include "materials/material_list.h"

#include "db/sql_text.h"
#include "util/text.h"

namespace qinghe {

// An empty parameter switches its condition off. The search text is not
// escaped: "%" and "_" inside it act as wildcards.
namespace {

constexpr std::string_view kWhereAnyCase = " WHERE (:case_id = '' OR m.case_id = :case_id)";
// SQLite cannot use the (case_id, archived_at) index through the condition
// above: one case's materials would be found by reading every material of
// the workspace and sorting them. Written out, the index finds them, newest
// archive first, without a sort; the rows and their order are the same.
constexpr std::string_view kWhereOneCase = " WHERE m.case_id = :case_id";
constexpr std::string_view kListConditions =
    " AND (:category = '' OR m.category = :category) "
    "AND (:from = '' OR m.archived_at >= :from) AND (:to = '' OR m.archived_at <= :to) "
    "AND (:query = '' OR m.original_name LIKE :like OR m.note LIKE :like OR c.title LIKE :like) "
    "ORDER BY m.archived_at DESC";

}  // namespace

const std::string_view kListMaterialsSql = joined_sql<kMaterialSelect, kWhereAnyCase, kListConditions>;
const std::string_view kListCaseMaterialsSql = joined_sql<kMaterialSelect, kWhereOneCase, kListConditions>;

std::string_view list_materials_sql(std::string_view case_id) {
  return case_id.empty() ? kListMaterialsSql : kListCaseMaterialsSql;
}

Status visit_materials(Connection& db, std::string_view root, const MaterialFilter& filter,
                       const std::function<void(const MaterialView&)>& visit) {
  const std::string query = trim(filter.query);
  const std::string_view case_id = filter.case_id ? std::string_view(*filter.case_id) : std::string_view("");
  Statement statement = TRY(db.prepare(list_materials_sql(case_id)));
  statement.bind(":case_id", case_id)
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
