#include "materials/material_list.h"

#include "db/sql_text.h"
#include "ledger/list_forms.h"
#include "util/text.h"

namespace qinghe {

namespace {

// The list's reference statement: every filter a fixed condition that an
// empty parameter switches off. The search text is not escaped: "%" and "_"
// inside it act as wildcards.
constexpr std::string_view kReferenceConditions =
    " WHERE (:case_id = '' OR m.case_id = :case_id) "
    "AND (:category = '' OR m.category = :category) "
    "AND (:from = '' OR m.archived_at >= :from) AND (:to = '' OR m.archived_at <= :to) "
    "AND (:query = '' OR m.original_name LIKE :like OR m.note LIKE :like OR c.title LIKE :like)";
constexpr std::string_view kOrder = " ORDER BY m.archived_at DESC";

// The list runs it with the switched-on filters written out (list_forms.h),
// in two families. One case's materials come from the (case_id, archived_at)
// index, newest archive first without a sort, an archive period as a range
// inside it; through "(:case_id = '' OR …)" SQLite would read every material
// of the workspace and sort them. Without a case no index serves the list,
// and the table is read front to back (NOT INDEXED): written out, the
// conditions would let SQLite walk every case and look up its materials
// through that index, which reads the same rows at more cost.
constexpr std::string_view kOfCase = "m.case_id = :case_id";
constexpr std::string_view kOfCategory = "m.category = :category";
constexpr std::string_view kArchivedFrom = "m.archived_at >= :from";
constexpr std::string_view kArchivedTo = "m.archived_at <= :to";
constexpr std::string_view kSearched = "(m.original_name LIKE :like OR m.note LIKE :like OR c.title LIKE :like)";

constexpr std::string_view kMaterialsTable = "FROM materials m";
constexpr std::size_t kAfterTable = kMaterialSelect.find(kMaterialsTable) + kMaterialsTable.size();
static_assert(kMaterialSelect.find(kMaterialsTable) != std::string_view::npos);
constexpr std::string_view kSelectToTable = kMaterialSelect.substr(0, kAfterTable);
constexpr std::string_view kNotIndexed = " NOT INDEXED";
constexpr std::string_view kSelectAfterTable = kMaterialSelect.substr(kAfterTable);
constexpr std::string_view kEveryCaseSelect = joined_sql<kSelectToTable, kNotIndexed, kSelectAfterTable>;

// The filters in the order of their settings below, the case first where it is.
using OneCaseForms = ListForms<kMaterialSelect, kOrder, RequiredFilter<kOfCase>, OptionalFilter<kOfCategory>,
                               OptionalFilter<kArchivedFrom>, OptionalFilter<kArchivedTo>, OptionalFilter<kSearched>>;
using EveryCaseForms = ListForms<kEveryCaseSelect, kOrder, OptionalFilter<kOfCategory>, OptionalFilter<kArchivedFrom>,
                                 OptionalFilter<kArchivedTo>, OptionalFilter<kSearched>>;

// Which filters the filter switches on: the case, the trimmed category, the
// two bounds, the trimmed search text.
struct Switched {
  bool case_id, category, from, to, query;
};

Switched switched(const MaterialFilter& filter) {
  return {given(filter.case_id), !trim_view(filter.category).empty(), given(filter.from), given(filter.to),
          !trim_view(filter.query).empty()};
}

}  // namespace

const std::string_view kListMaterialsSql = joined_sql<kMaterialSelect, kReferenceConditions, kOrder>;

std::string_view list_materials_sql(const MaterialFilter& filter) {
  const Switched on = switched(filter);
  if (on.case_id) return OneCaseForms::text({0, on.category, on.from, on.to, on.query});
  return EveryCaseForms::text({on.category, on.from, on.to, on.query});
}

void bind_material_list(Statement& statement, const MaterialFilter& filter) {
  const Switched on = switched(filter);
  if (on.case_id) statement.bind(":case_id", *filter.case_id);
  if (on.category) statement.bind(":category", trim_view(filter.category));
  if (on.from) statement.bind(":from", *filter.from);
  if (on.to) statement.bind(":to", *filter.to);
  if (on.query) statement.bind(":like", format_text("%{}%", {trim_view(filter.query)}));
}

Status visit_materials(Connection& db, std::string_view root, const MaterialFilter& filter,
                       const std::function<void(const MaterialView&)>& visit) {
  Statement statement = TRY(db.prepare(list_materials_sql(filter)));
  bind_material_list(statement, filter);
  std::string path_buffer;
  while (TRY(statement.step())) {
    const MaterialView material = read_material_columns<std::string_view>(statement, root, path_buffer);
    TRY(statement.column_status());
    visit(material);
  }
  return {};
}

}  // namespace qinghe
