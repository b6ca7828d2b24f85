#pragma once
// material_list: archived materials filtered by case, category, archive period
// and a free-text search, newest archive first.

#include <functional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "materials/material_arguments.h"
#include "materials/material_record.h"

namespace qinghe {

// kMaterialSelect with the five filters (named parameters :case_id, :category,
// :from, :to, :query and :like; an empty one is off) and the order.
extern const std::string_view kListMaterialsSql;
// The same statement for one case (:case_id not empty): the same rows in the
// same order, found through the case's index.
extern const std::string_view kListCaseMaterialsSql;
// The form the list runs for `case_id`.
std::string_view list_materials_sql(std::string_view case_id);

// Hands each listed material to `visit`, newest archive first, one row at a
// time, so a long list need not be held in memory before it is written.
Status visit_materials(Connection& db, std::string_view root, const MaterialFilter& filter,
                       const std::function<void(const MaterialView&)>& visit);

}  // namespace qinghe
