#pragma once
// The check material_open and material_reveal run before they hand a copy to
// the system opener.

#include <string>
#include <string_view>

#include "db/connection.h"
#include "materials/material_record.h"

namespace qinghe {

// The absolute path of the material's copy when it is a regular file.
// Otherwise the row is marked missing with the current time (a statement of
// its own, which stays) and the answer is Conflict
// "原件已不在受控目录中，请使用「重新定位」指回原文件".
Result<std::string> ensure_material_present(Connection& db, std::string_view root, const Material& material);

}  // namespace qinghe
