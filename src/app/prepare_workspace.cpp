#include "app/prepare_workspace.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/leftover_sweep.h"
#include "db/workspace_db.h"
#include "util/fs.h"
#include "util/text.h"
#include "util/time.h"
#include "util/workspace_layout.h"

namespace qinghe {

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
  const Status prepared = [&]() -> Status {
    Connection connection = TRY(open_workspace_db_for_migration(root));
    TRY(migrate_workspace_db(connection));
    Statement insert =
        TRY(connection.prepare("INSERT OR IGNORE INTO app_meta (key, value) VALUES ('initialized_at', ?1)"));
    TRY(insert.bind(1, now_timestamp()).run());
    return {};
  }();
  if (!prepared) return naming_path(prepared.error(), WorkspaceLayout(root).database);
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
