// workspace_info and workspace_open: where the workspace lives, its schema
// version and four counts; showing one of its folders in the file manager.

#include <array>

#include "commands/workspace_commands.h"
#include "util/checks.h"
#include "util/fs.h"
#include "util/json_writer.h"
#include "util/opener.h"
#include "util/text.h"
#include "util/workspace_layout.h"

namespace qinghe {

// Each query yields one row holding one count. They are declared extern in the header so code
// outside this file can run the same text.
const std::string_view kCaseCountQuery = "SELECT COUNT(*) FROM cases";
const std::string_view kEventCountQuery = "SELECT COUNT(*) FROM case_events";
const std::string_view kMaterialCountQuery = "SELECT COUNT(*) FROM materials";
// Only status 'open' counts; tasks in any other status are left out.
const std::string_view kOpenTaskCountQuery = "SELECT COUNT(*) FROM task_deadlines WHERE status = 'open'";

namespace {

// The project version CMake builds the program with.
constexpr std::string_view kAppVersion = QINGHE_VERSION;

// Prepares `sql`, steps once and returns column 0 of the first row. A query with no row gives 0,
// and any failing step is passed on through TRY.
Result<std::int64_t> single_integer(Connection& connection, std::string_view sql) {
  Statement statement = TRY(connection.prepare(sql));
  if (!TRY(statement.step())) return std::int64_t{0};
  const std::int64_t value = statement.integer(0);
  TRY(statement.column_status());
  return value;
}

// A path as reply text: bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(std::string_view path) { return to_valid_utf8(path); }

}  // namespace

Result<std::int64_t> count_open_tasks(Connection& connection) {
  return single_integer(connection, kOpenTaskCountQuery);
}

namespace bodies {

Result<std::string> workspace_info(const DatabaseContext& context, const NoArguments&) {
  Connection& db = context.db();
  // Each TRY returns the first failure as the reply, so no partial object is ever written.
  const std::int64_t schema_version = TRY(single_integer(db, kSchemaVersionQuery));
  const std::int64_t case_count = TRY(single_integer(db, kCaseCountQuery));
  const std::int64_t event_count = TRY(single_integer(db, kEventCountQuery));
  const std::int64_t material_count = TRY(single_integer(db, kMaterialCountQuery));
  const std::int64_t open_task_count = TRY(count_open_tasks(db));
  // The paths come from the root alone; the connection is used only for the counts.
  const WorkspaceLayout layout(context.root());
  JsonWriter out;
  // appVersion is the build's version and offline is always true.
  out.begin_object()
      .field("rootPath", path_text(layout.root))
      .field("dbPath", path_text(layout.database))
      .field("attachmentsPath", path_text(layout.attachments))
      .field("exportsPath", path_text(layout.exports))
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

Result<std::string> workspace_open(const WorkspaceContext& context, const FolderKindArguments& arguments) {
  struct Folder {
    std::string_view kind;
    std::string WorkspaceLayout::*path;
  };
  // Each kind maps to a member pointer of WorkspaceLayout, so one row here names both the kind and
  // the folder it opens.
  constexpr std::array<Folder, 3> kFolders = {{{"workspace", &WorkspaceLayout::root},
                                               {"attachments", &WorkspaceLayout::attachments},
                                               {"exports", &WorkspaceLayout::exports}}};
  const std::string& kind = arguments.kind;
  const Folder* chosen = nullptr;
  // There is no break, but the kinds are distinct, so at most one row matches; for example,
  // "exports" picks the third row.
  for (const Folder& folder : kFolders)
    if (folder.kind == kind) chosen = &folder;
  // Checked in the body rather than during decoding, so any text decodes and an unknown kind
  // returns a validation error.
  if (chosen == nullptr) return AppError::validation("未知的工作区目录类型");

  const WorkspaceLayout layout(context.root());
  const std::string& folder = layout.*(chosen->path);
  // Created before the file manager starts, so there is a folder to show. A creation failure is
  // returned and nothing is spawned.
  TRY(create_folder_all(folder));
  if (auto started = spawn_detached(open_command(to_valid_utf8(folder))); !started)
    return AppError::internal(format_text("打开目录失败：{}", {started.error().text}));
  JsonWriter out;
  // The reply is the folder's path as a JSON string, with invalid UTF-8 bytes replaced.
  out.string(path_text(folder));
  return out.take();
}

}  // namespace bodies
}  // namespace qinghe
