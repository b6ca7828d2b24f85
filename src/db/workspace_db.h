#pragma once
#include <string>
#include <string_view>

#include "db/connection.h"

namespace qinghe {

// `root` joined with `name` by exactly one "/" (none added when `root` ends in one).
std::string join_path(std::string_view root, std::string_view name);

// Opens `<root>/workspace.db` (created when absent) with foreign keys on, WAL,
// synchronous NORMAL and a 5000 ms busy timeout.
Result<Connection> open_workspace_db(std::string_view root);

// Brings the database to schema version 1 in one transaction; a newer version
// is refused with Conflict and left untouched.
Status migrate_workspace_db(Connection& connection);

}  // namespace qinghe
