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

// The list's reference statement: kMaterialSelect with the five filters
// (named parameters :case_id, :category, :from, :to, :query and :like; an
// empty one is off) and the order.
extern const std::string_view kListMaterialsSql;
// The statement the list runs for `filter`: the reference statement with the
// filters that `filter` switches on written out and the others left out; the
// same rows in the same order. bind_material_list binds the parameters it names.
std::string_view list_materials_sql(const MaterialFilter& filter);
void bind_material_list(Statement& statement, const MaterialFilter& filter);

// Hands each listed material to `visit`, newest archive first, one row at a
// time, so a long list need not be held in memory before it is written.
Status visit_materials(Connection& db, std::string_view root, const MaterialFilter& filter,
                       const std::function<void(const MaterialView&)>& visit);

}  // namespace qinghe
