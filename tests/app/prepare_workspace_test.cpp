#include "app/prepare_workspace.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "commands/handle_command.h"
#include "db/workspace_db.h"
#include "support/schema_versions.h"
#include "support/temp_dir.h"
#include "util/fs.h"

namespace qinghe {
namespace {

using testing::TempDir;

TEST(WorkspaceRoot, EnvironmentValueIsTrimmedAndTakenLiterally) {
  struct Case {
    const char* value;
    std::optional<std::string> root;
  };
  const Case cases[] = {
      {"  /data/案卷  ", "/data/案卷"}, {"\u3000/data\u3000", "/data"}, {"~/cases", "~/cases"},
      {"relative/dir", "relative/dir"}, {"   ", std::nullopt},          {"", std::nullopt},
      {"/data/\xff", std::nullopt},     {nullptr, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(workspace_root_from_environment(c.value), c.root) << (c.value ? c.value : "");
  EXPECT_EQ(default_workspace_root("/home/u/.local/share/cn.qinghe.casebook"),
            "/home/u/.local/share/cn.qinghe.casebook/workspace");
}

TEST(WorkspaceFolders, CreatedWithParentsAndKeptOnSecondStart) {
  TempDir dir;
  const std::string root = dir.join("a/b/workspace");
  ASSERT_TRUE(create_workspace_folders(root).has_value());
  for (const auto* sub : {"", "/attachments", "/exports", "/recovery/staging"})
    EXPECT_TRUE(testing::is_directory(root + sub)) << sub;
  testing::write_file(root + "/attachments/keep.txt", "x");
  ASSERT_TRUE(create_workspace_folders(root).has_value());
  EXPECT_EQ(testing::read_file(root + "/attachments/keep.txt"), "x");
}

TEST(WorkspaceFolders, AFileInTheWayIsAnIoErrorNamingTheFolder) {
  TempDir dir;
  ASSERT_TRUE(create_folder_all(dir.join("root")).has_value());
  testing::write_file(dir.join("root/attachments"), "not a folder");
  auto result = create_workspace_folders(dir.join("root"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(result.error().display_text(), "文件操作失败：" + dir.join("root/attachments") + "：File exists");
  EXPECT_FALSE(testing::path_exists(dir.join("root/exports")));
}

// Refused for every user, root included (permissions would not stop root):
// the root's parent is a regular file.
TEST(WorkspaceFolders, AFolderThatCannotBeCreatedIsNamed) {
  TempDir dir;
  testing::write_file(dir.join("file"), "not a folder");
  auto result = create_workspace_folders(dir.join("file/workspace"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(result.error().display_text(), "文件操作失败：" + dir.join("file/workspace") + "：Not a directory");
}

TEST(WorkspaceDatabase, AnUnopenableFileIsNamed) {
  TempDir dir;
  ASSERT_TRUE(create_folder_all(dir.join("workspace.db")).has_value());  // a folder where the file belongs
  auto result = prepare_workspace_database(dir.path());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), AppError::Kind::Db);
  EXPECT_EQ(result.error().display_text(),
            "数据库操作失败：" + dir.join("workspace.db") + "：unable to open database file");
}

TEST(WorkspaceDatabase, KeepsTheFirstInitializedAt) {
  TempDir dir;
  ASSERT_TRUE(prepare_workspace_database(dir.path()).has_value());
  auto read_initialized = [&] {
    Connection connection = open_workspace_db(dir.path()).value();
    Statement statement = connection.prepare("SELECT value FROM app_meta WHERE key = 'initialized_at'").value();
    EXPECT_TRUE(statement.step().value());
    return statement.text(0);
  };
  const std::string first = read_initialized();
  EXPECT_EQ(first.size(), 24u);
  ASSERT_TRUE(prepare_workspace_database(dir.path()).has_value());
  EXPECT_EQ(read_initialized(), first);
}

// The identity of the file at `path` (a file made anew has another), none
// while there is no file.
std::optional<ino_t> file_identity(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_ino;
}

// While the start's state lives, its idle connection keeps the log and its
// index: a command's connection is never the last to close, so neither is
// removed and made anew by the next command (which on a full disk could not
// make them). When the state goes, its connection closes last and removes them.
TEST(StartWorkspace, TheLogAndItsIndexStayBetweenCommandsUntilTheStateGoes) {
  TempDir dir;
  const std::string root = dir.join("workspace");
  const std::string log = root + "/workspace.db-wal";
  const std::string index = root + "/workspace.db-shm";
  {
    const WorkspaceState state = start_workspace(root).value();
    const std::optional<ino_t> log_at_start = file_identity(log);
    const std::optional<ino_t> index_at_start = file_identity(index);
    ASSERT_TRUE(log_at_start && index_at_start) << "the start left no log or index open";
    for (const auto& [command, arguments] : {std::pair{"case_create", R"({"input": {"title": "甲"}})"},
                                             std::pair{"case_list", R"({"filter": {}})"},
                                             std::pair{"workspace_info", "{}"}}) {
      SCOPED_TRACE(command);
      const std::optional<Answer> answer = handle_command(command, arguments, &state);
      ASSERT_TRUE(answer && answer->kind == Answer::Kind::Value) << (answer ? answer->text : "unhandled");
      EXPECT_EQ(file_identity(log), log_at_start);
      EXPECT_EQ(file_identity(index), index_at_start);
    }
  }
  EXPECT_FALSE(testing::path_exists(log));
  EXPECT_FALSE(testing::path_exists(index));
}

// With the start's connection idle, commits are still checkpointed into the
// database by SQLite's automatic checkpoint, and a log that a large
// transaction grew is cut back once checkpointed: it never stays large while
// the program runs.
TEST(StartWorkspace, WhileTheStatesConnectionIdlesTheLogIsCheckpointedAndCutBack) {
  constexpr std::uintmax_t kLarge = 8 << 20;
  constexpr std::uintmax_t kLogLimit = 4 << 20;
  TempDir dir;
  const std::string root = dir.join("workspace");
  const WorkspaceState state = start_workspace(root).value();
  ASSERT_TRUE(open_workspace_db(root).value().execute("CREATE TABLE bulk (x); INSERT INTO bulk VALUES (zeroblob(" +
                                                      std::to_string(kLarge) + "))"));
  EXPECT_GE(std::filesystem::file_size(root + "/workspace.db"), kLarge) << "the large commit was not checkpointed";
  ASSERT_TRUE(open_workspace_db(root).value().execute("INSERT INTO bulk VALUES (1)"));
  EXPECT_LE(std::filesystem::file_size(root + "/workspace.db-wal"), kLogLimit);
}

enum class NewerForm { RollbackJournal, WalCheckpointed, WalWithCommitsInTheLog };

// A database of a newer version, written by plain SQLite as a newer program
// would: in rollback-journal mode, or in WAL mode with its log checkpointed
// and removed at close, or with commits still in the log.
void write_newer_database(const std::string& path, NewerForm form) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  if (form != NewerForm::RollbackJournal) {
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  if (form == NewerForm::WalWithCommitsInTheLog) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  const std::string newer =
      "CREATE TABLE future (x); INSERT INTO future VALUES ('v2'); " + testing::set_schema_version(testing::kNewerSchemaVersion);
  ASSERT_EQ(sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

// Every file of `folder` (not below it) with its bytes; the log's index
// (`-shm`) without them: any reader of the log rewrites it.
std::map<std::string, std::string> files_in(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    files[name] = name.ends_with("-shm") ? "" : testing::read_file(entry.path().string());
  }
  return files;
}

TEST(WorkspaceDatabase, ANewerDatabaseIsRefusedAndLeftByteForByte) {
  const std::pair<NewerForm, const char*> forms[] = {
      {NewerForm::RollbackJournal, "rollback journal"},
      {NewerForm::WalCheckpointed, "WAL, the log checkpointed"},
      {NewerForm::WalWithCommitsInTheLog, "WAL with commits in the log"},
  };
  for (const auto& [form, label] : forms) {
    SCOPED_TRACE(label);
    TempDir dir;
    const std::string root = dir.join("workspace");
    ASSERT_TRUE(create_workspace_folders(root).has_value());
    const std::string file = root + "/workspace.db";
    write_newer_database(file, form);
    const std::map<std::string, std::string> before = files_in(root);
    ASSERT_EQ(before.at("workspace.db").substr(18, 2),
              form == NewerForm::RollbackJournal ? std::string("\x01\x01") : std::string("\x02\x02"));
    ASSERT_EQ(before.contains("workspace.db-wal"), form == NewerForm::WalWithCommitsInTheLog);

    auto result = prepare_workspace(root);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), AppError::Kind::Conflict);
    EXPECT_EQ(result.error().display_text(), testing::newer_database_refusal());
    EXPECT_TRUE(files_in(root) == before) << "a file of the workspace was made, changed or removed";
  }
}

}  // namespace
}  // namespace qinghe
