#pragma once
#include <cstdint>
#include <string_view>

#include "db/connection.h"

namespace qinghe {

// The five single-value queries of workspace_info, in the order it runs them.
extern const std::string_view kSchemaVersionQuery;
extern const std::string_view kCaseCountQuery;
extern const std::string_view kEventCountQuery;
extern const std::string_view kMaterialCountQuery;
extern const std::string_view kOpenTaskCountQuery;

// Number of tasks whose status is 'open' (candidates, done and cancelled excluded).
Result<std::int64_t> count_open_tasks(Connection& connection);

}  // namespace qinghe
