#pragma once
// The workspace steps of start-up, shared by the window's setup hook and the
// command driver: choose the root, create its folders, bring the database to
// schema version 1, record the first start, put away what a crash left, and
// keep the database's connection open for the run.

#include <optional>
#include <string>
#include <string_view>

#include "commands/workspace_state.h"
#include "util/result.h"

namespace qinghe {

inline constexpr std::string_view kWorkspaceEnvironmentVariable = "QINGHE_WORKSPACE";

// The root named by the environment variable's value: used when it is valid
// UTF-8 and not empty after trimming (the trimmed text, taken literally).
std::optional<std::string> workspace_root_from_environment(const char* value);

// The default root: the folder `workspace` inside the per-user data directory.
std::string default_workspace_root(std::string_view application_data_directory);

// Creates the root, attachments, exports and recovery/staging, in this order,
// with all missing parents; the first failure is Io naming the folder
// ("文件操作失败：<folder>：<system text>").
Status create_workspace_folders(std::string_view root);

// Opens the database, migrates it, inserts initialized_at once, closes it. A
// newer schema is refused before anything is written to the file; Io and Db
// errors name the database file.
Status prepare_workspace_database(std::string_view root);

// The start-up steps of the workspace, what the setup hook and the driver run
// before any command: the state every command reads, with the database's
// connection kept open in it for the whole run (see WorkspaceState).
//
// First of all, a workspace.db that is missing (a symbolic link to nothing
// included) or of 0 bytes beside any file under attachments is refused with
// Conflict naming the database file: a missing or empty database is a new
// workspace only without archived copies. Then an existing workspace.db is
// opened and its version read before the folders are made, so that one that
// is no database (a folder in its place, other bytes) or of a newer version
// is refused as Db or Conflict naming it. Then the folders and the database
// steps above, and the sweep of crash leftovers (sweep_leftovers). A refused
// start makes and writes nothing.
// A failure of the folders or the database where the workspace cannot be
// written (a read-only file system, no write permission on the root, the
// database or its log files) is Io naming that place, saying the workspace
// cannot be written.
Result<WorkspaceState> start_workspace(std::string_view root);

// start_workspace, its connection closed at once: the workspace ready for a
// later start (tests and benchmarks).
Status prepare_workspace(std::string_view root);

}  // namespace qinghe
