#pragma once
#include <string>
#include <string_view>

#include "db/connection.h"

namespace qinghe {

// Opens `<root>/workspace.db` (created when absent), through the VFS that
// backs the log index with disk space (db/backed_shm_vfs.h), with a 5000 ms busy
// timeout, foreign keys on, WAL and synchronous FULL. The open's statements
// are retried while another connection holds a lock, and they wait for it at
// most 5000 ms in all: each try waits only for what is left. Then the busy
// timeout is 5000 ms.
Result<Connection> open_workspace_db(std::string_view root);

// The open of start-up: as open_workspace_db, except that the schema version
// is read before the switch to WAL (the first write an open can make), so a
// database of a newer version is refused with Conflict and left byte for byte
// as it was.
Result<Connection> open_workspace_db_for_migration(std::string_view root);

// Brings the database to schema version 1 in one transaction; a newer version
// is refused with Conflict and left untouched. The transaction takes the write
// lock at its start (BEGIN IMMEDIATE) and reads the version again under it, so
// that processes starting together on a new database make the schema once.
// Its statements wait for locks at most 5000 ms in all, as the open's do.
Status migrate_workspace_db(Connection& connection);

}  // namespace qinghe
