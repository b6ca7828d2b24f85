#pragma once
// material_list: archived materials filtered by case, category, archive period
// and a free-text search, newest archive first.

#include <string_view>
#include <vector>

#include "commands/records.h"
#include "db/connection.h"
#include "materials/material_record.h"

namespace qinghe {

Result<std::vector<Material>> list_materials(Connection& db, std::string_view root, const MaterialFilter& filter);

}  // namespace qinghe
