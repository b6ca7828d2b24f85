#pragma once
// material_check: tests every material's copy on disk and marks each row
// archived or missing, in one transaction.

#include <string_view>
#include <vector>

#include "db/connection.h"
#include "materials/material_record.h"

namespace qinghe {

// Every row gets the check time and the status its copy shows (a regular file
// at the stored path, following symbolic links). Answers the rows found
// missing, re-read after the commit, in the order they were read.
Result<std::vector<Material>> check_materials(Connection& db, std::string_view root);

}  // namespace qinghe
