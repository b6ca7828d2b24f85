#pragma once
#include <memory>
#include <string>

namespace qinghe {

class Connection;

// The application state: the workspace root chosen at start-up, read by every
// command but material_preview, and the start-up's database connection. Set
// once by the start-up steps (the setup hook, or the command driver).
struct WorkspaceState {
  std::string root;
  // Kept open and idle for the whole run, no command uses it; it closes when
  // the state goes, after every command's own connection. While it is open no
  // command's connection is the last to close, so the write-ahead log and its
  // index (`workspace.db-wal`, `-shm`) stay between commands instead of being
  // made anew by each: a command reads without needing new disk space, on a
  // full or read-only disk too. Null where no start-up ran (tests).
  std::shared_ptr<const Connection> idle_connection = nullptr;
};

}  // namespace qinghe
