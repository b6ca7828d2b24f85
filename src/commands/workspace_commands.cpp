// workspace_info and workspace_open: where the workspace lives, its schema
// version and four counts; showing one of its folders in the file manager.

#include <array>

#include "app/workspace_setup.h"
#include "commands/command_bodies.h"
#include "commands/workspace_commands.h"
#include "db/workspace_db.h"
#include "util/checks.h"
#include "util/json_writer.h"
#include "util/opener.h"
#include "util/text.h"

namespace qinghe {

const std::string_view kSchemaVersionQuery = "PRAGMA user_version";
const std::string_view kCaseCountQuery = "SELECT COUNT(*) FROM cases";
const std::string_view kEventCountQuery = "SELECT COUNT(*) FROM case_events";
const std::string_view kMaterialCountQuery = "SELECT COUNT(*) FROM materials";
const std::string_view kOpenTaskCountQuery = "SELECT COUNT(*) FROM task_deadlines WHERE status = 'open'";

namespace {

constexpr std::string_view kAppVersion = "0.1.0";

Result<std::int64_t> single_integer(Connection& connection, std::string_view sql) {
  Statement statement = TRY(connection.prepare(sql));
  if (!TRY(statement.step())) return std::int64_t{0};
  const std::int64_t value = statement.integer(0);
  TRY(statement.column_status());
  return value;
}

// A path as reply text: bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(std::string_view root, std::string_view name) {
  return to_valid_utf8(name.empty() ? std::string(root) : join_path(root, name));
}

}  // namespace

Result<std::int64_t> count_open_tasks(Connection& connection) { return single_integer(connection, kOpenTaskCountQuery); }

namespace bodies {

Result<std::string> workspace_info(const CommandContext& context, const NoArguments&) {
  Connection& db = context.db();
  const std::int64_t schema_version = TRY(single_integer(db, kSchemaVersionQuery));
  const std::int64_t case_count = TRY(single_integer(db, kCaseCountQuery));
  const std::int64_t event_count = TRY(single_integer(db, kEventCountQuery));
  const std::int64_t material_count = TRY(single_integer(db, kMaterialCountQuery));
  const std::int64_t open_task_count = TRY(count_open_tasks(db));
  const std::string& root = context.root();
  JsonWriter out;
  out.begin_object()
      .field("rootPath", path_text(root, ""))
      .field("dbPath", path_text(root, "workspace.db"))
      .field("attachmentsPath", path_text(root, "attachments"))
      .field("exportsPath", path_text(root, "exports"))
      .field("schemaVersion", schema_version)
      .field("caseCount", case_count)
      .field("eventCount", event_count)
      .field("materialCount", material_count)
      .field("openTaskCount", open_task_count)
      .field("appVersion", kAppVersion)
      .field("offline", true)
      .end_object();
  return out.take();
}

Result<std::string> workspace_open(const CommandContext& context, const FolderKindArguments& arguments) {
  struct Folder {
    std::string_view kind;
    std::string_view name;  // below the root; empty for the root itself
  };
  constexpr std::array<Folder, 3> kFolders = {{{"workspace", ""}, {"attachments", "attachments"}, {"exports", "exports"}}};
  const std::string& kind = arguments.kind;
  const Folder* chosen = nullptr;
  for (const Folder& folder : kFolders)
    if (folder.kind == kind) chosen = &folder;
  if (chosen == nullptr) return AppError::validation("未知的工作区目录类型");

  const std::string folder = chosen->name.empty() ? context.root() : join_path(context.root(), chosen->name);
  TRY(create_folder_all(folder));
  if (auto started = spawn_detached(open_command(to_valid_utf8(folder))); !started)
    return AppError::internal(fill("打开目录失败：{}", {started.error().text}));
  JsonWriter out;
  out.string(path_text(context.root(), chosen->name));
  return out.take();
}

}  // namespace bodies
}  // namespace qinghe
