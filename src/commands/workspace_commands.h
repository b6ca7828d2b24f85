#pragma once
#include <cstdint>

#include "db/connection.h"

namespace qinghe {

// Number of tasks whose status is 'open' (candidates, done and cancelled excluded).
Result<std::int64_t> count_open_tasks(Connection& connection);

}  // namespace qinghe
