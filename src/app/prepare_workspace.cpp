#include "app/prepare_workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/leftover_sweep.h"
#include "db/workspace_db.h"
#include "util/disk_full.h"
#include "util/fs.h"
#include "util/text.h"
#include "util/time.h"
#include "util/workspace_layout.h"

namespace qinghe {
namespace {

constexpr std::string_view kEmptyDatabaseBesideCopiesMessage =
    "工作区数据库文件为空，而附件目录中已有归档文件，请从备份恢复数据库后再打开：{}";
constexpr std::string_view kMissingDatabaseBesideCopiesMessage =
    "工作区数据库文件不存在，而附件目录中已有归档文件，请从备份恢复数据库后再打开：{}";

// Whether a regular file lies anywhere below `folder` (symbolic links are not
// followed). A folder that cannot be listed counts as holding one: what it
// holds is unknown. A `folder` that is missing or not a folder holds nothing
// (making the folders reports the latter).
bool holds_any_file(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status top = fs::status(folder, error);
  if (error) return error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
  if (!fs::is_directory(top)) return false;
  std::vector<fs::path> pending{fs::path(folder)};
  while (!pending.empty()) {
    const fs::path current = std::move(pending.back());
    pending.pop_back();
    fs::directory_iterator entries(current, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::file_status status = entries->symlink_status(error);
      if (fs::is_regular_file(status)) return true;
      if (fs::is_directory(status)) pending.push_back(entries->path());
    }
    if (error) return true;
  }
  return false;
}

// A missing or empty database file is a new workspace only while attachments
// holds no file: beside archived copies it is a workspace whose records were
// lost (deleted, or a symbolic link to nothing), and setting it up afresh
// would hide that. Refused before anything is written.
Status refuse_lost_database_beside_copies(const WorkspaceLayout& layout) {
  struct stat info {};
  const bool missing = stat(layout.database.c_str(), &info) != 0;
  if (missing && errno != ENOENT) return {};  // not known to be missing: opening it reports what is wrong
  if (!missing && (!S_ISREG(info.st_mode) || info.st_size != 0)) return {};
  if (!holds_any_file(layout.attachments)) return {};
  return AppError::conflict(
      format_text(missing ? kMissingDatabaseBesideCopiesMessage : kEmptyDatabaseBesideCopiesMessage,
                  {layout.database}));
}

struct Unwritable {
  std::string path;
  int error_number;
};

// The first place of the workspace that this process may not write to: the
// root (while it does not exist, the nearest folder above it), then the
// database file and its log files where they exist.
std::optional<Unwritable> first_unwritable(const WorkspaceLayout& layout) {
  std::string folder = layout.root;
  struct stat info {};
  while (stat(folder.c_str(), &info) != 0 && errno == ENOENT && parent_folder(folder) != folder)
    folder = parent_folder(folder);
  for (const std::string& path : {folder, layout.database, layout.database + "-wal", layout.database + "-shm"}) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) continue;
    if (is_not_writable_errno(errno)) return Unwritable{path, errno};
  }
  return std::nullopt;
}

// A start that failed in a workspace that cannot be written says so, naming
// the place, instead of the system's or SQLite's words for it ("Read-only file
// system", "attempt to write a readonly database", "unable to open database
// file"). Any other failure stays as it is.
AppError explain_failed_start(AppError error, const WorkspaceLayout& layout) {
  if (error.kind() != AppError::Kind::Io && error.kind() != AppError::Kind::Db) return error;
  const std::optional<Unwritable> unwritable = first_unwritable(layout);
  if (!unwritable) return error;
  return naming_path(AppError::io(IoFailure{unwritable->error_number, std::string(kNotWritableText)}),
                     unwritable->path);
}

// An Io or Db error of the database's steps, naming the database file.
template <class T>
Result<T> naming_database(Result<T> result, const WorkspaceLayout& layout) {
  if (!result) return naming_path(std::move(result).error(), layout.database);
  return result;
}

// The database's steps on `connection` (opened for migration): the schema
// brought up to date, the first start recorded. Returns the connection.
Result<Connection> bring_up_to_date(Connection connection) {
  TRY(migrate_workspace_db(connection));
  Statement insert =
      TRY(connection.prepare("INSERT OR IGNORE INTO app_meta (key, value) VALUES ('initialized_at', ?1)"));
  TRY(insert.bind(1, now_timestamp()).run());
  return connection;
}

// Whether something is at the database's path (a symbolic link is followed).
bool database_exists(const WorkspaceLayout& layout) {
  struct stat info {};
  return stat(layout.database.c_str(), &info) == 0;
}

Result<WorkspaceState> start_steps(const WorkspaceLayout& layout) {
  TRY(refuse_lost_database_beside_copies(layout));
  // An existing file is opened before anything is made: one that is no
  // database, or of a newer version, is refused with the folder as it was.
  std::optional<Connection> opened;
  if (database_exists(layout)) opened = TRY(naming_database(open_workspace_db_for_migration(layout.root), layout));
  TRY(create_workspace_folders(layout.root));
  if (!opened) opened = TRY(naming_database(open_workspace_db_for_migration(layout.root), layout));
  Connection connection = TRY(naming_database(bring_up_to_date(std::move(*opened)), layout));
  return WorkspaceState{layout.root, std::make_shared<const Connection>(std::move(connection))};
}

}  // namespace

std::optional<std::string> workspace_root_from_environment(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string_view trimmed = trim_view(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string default_workspace_root(std::string_view application_data_directory) {
  return join_path(application_data_directory, "workspace");
}

Status create_workspace_folders(std::string_view root) {
  const WorkspaceLayout layout(root);
  for (const std::string* folder : {&layout.root, &layout.attachments, &layout.exports, &layout.staging}) {
    if (auto created = create_folder_all(*folder); !created) return naming_path(created.error(), *folder);
  }
  return {};
}

Status prepare_workspace_database(std::string_view root) {
  const WorkspaceLayout layout(root);
  Connection connection = TRY(naming_database(open_workspace_db_for_migration(root), layout));
  TRY(naming_database(bring_up_to_date(std::move(connection)), layout));
  return {};
}

Result<WorkspaceState> start_workspace(std::string_view root) {
  const WorkspaceLayout layout(root);
  Result<WorkspaceState> state = start_steps(layout);
  if (!state) return explain_failed_start(std::move(state).error(), layout);
  sweep_leftovers(root);
  return state;
}

Status prepare_workspace(std::string_view root) {
  TRY(start_workspace(root));
  return {};
}

}  // namespace qinghe
