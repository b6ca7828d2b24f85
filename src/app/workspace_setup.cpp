/*
 * Carries out the workspace steps: the root from the environment or the default, folders made
 * level by level, and the database migrated and stamped, with each failure renamed to its path.
 * prepare_workspace runs the folders, then the database, then the leftover sweep.
 */
#include "app/workspace_setup.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/leftover_sweep.h"
#include "db/workspace_db.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {

std::optional<std::string> workspace_root_from_environment(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  // UTF-8 is judged on the raw value, before trimming. A value of spaces only gives none, as an
  // unset variable does.
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string_view trimmed = trim_view(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string default_workspace_root(std::string_view application_data_directory) {
  return join_path(application_data_directory, "workspace");
}

Status create_folder_all(std::string_view path) {
  std::string current(path);
  struct stat existing {};
  if (stat(current.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return {};
  // Walk from the first missing ancestor down, creating each level.
  std::size_t from = 0;
  // mkdir runs on every prefix that ends before a slash, and last on the whole path: a/b/c tries
  // a, then a/b, then a/b/c. EEXIST is passed over, and a leading slash gives no empty prefix.
  while (from <= current.size()) {
    std::size_t slash = current.find('/', from);
    if (slash == std::string::npos) slash = current.size();
    if (slash > 0) {
      const std::string prefix = current.substr(0, slash);
      if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(AppError::io_errno(errno));
    }
    from = slash + 1;
  }
  struct stat info {};
  if (stat(current.c_str(), &info) != 0) return std::unexpected(AppError::io_errno(errno));
  // mkdir reports EEXIST for a file as well, so only this stat tells a folder from a file in its
  // place.
  if (!S_ISDIR(info.st_mode)) return std::unexpected(AppError::io_errno(EEXIST));
  return {};
}

Status create_workspace_folders(std::string_view root) {
  for (const std::string& folder : {std::string(root), join_path(root, "attachments"), join_path(root, "exports"),
                                    join_path(root, "recovery/staging")}) {
    if (auto created = create_folder_all(folder); !created) return std::unexpected(naming_path(created.error(), folder));
  }
  return {};
}

Status prepare_workspace_database(std::string_view root) {
  // The lambda gathers each step's failure so the database path is added in one place. The
  // connection is out of scope once the lambda returns.
  const Status prepared = [&]() -> Status {
    Connection connection = TRY(open_workspace_db_for_migration(root));
    TRY(migrate_workspace_db(connection));
    Statement insert =
        TRY(connection.prepare("INSERT OR IGNORE INTO app_meta (key, value) VALUES ('initialized_at', ?1)"));
    TRY(insert.bind(1, now_timestamp()).run());
    return {};
  }();
  if (!prepared) return std::unexpected(naming_path(prepared.error(), workspace_db_path(root)));
  return {};
}

}  // namespace qinghe

namespace qinghe {

Status prepare_workspace(std::string_view root) {
  TRY(create_workspace_folders(root));
  TRY(prepare_workspace_database(root));
  sweep_leftovers(root);
  return {};
}

}  // namespace qinghe
