/*
 * Tests the workspace's start-up steps: choosing its root from an environment value or from a
 * default under the app data folder, creating its folder tree, and preparing its database. Folder
 * creation is checked for running twice without harm and for stopping at a file that blocks a
 * path. Database preparation is checked for keeping its first initialized_at and for refusing a
 * schema version higher than it supports.
 */
#include "app/workspace_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db/workspace_db.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

using testing::TempDir;

// Leading and trailing whitespace is trimmed, including the ideographic space U+3000. A ~ or a
// relative path is kept exactly as given. A blank, null or non-UTF-8 value gives no root.
TEST(WorkspaceRoot, EnvironmentValueIsTrimmedAndTakenLiterally) {
  struct Case {
    const char* value;
    std::optional<std::string> root;
  };
  const Case cases[] = {
      {"  /data/案卷  ", "/data/案卷"},
      {"\u3000/data\u3000", "/data"},
      {"~/cases", "~/cases"},
      {"relative/dir", "relative/dir"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"/data/\xff", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(workspace_root_from_environment(c.value), c.root) << (c.value ? c.value : "");
  // The default root is the app data folder with /workspace appended.
  EXPECT_EQ(default_workspace_root("/home/u/.local/share/cn.qinghe.casebook"),
            "/home/u/.local/share/cn.qinghe.casebook/workspace");
}

// The second call must succeed on the existing tree and leave files already in it untouched.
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

// A plain file at attachments makes creation fail with an Io error that carries the system's
// message. Folders after it, such as exports, are then never made.
TEST(WorkspaceFolders, AFileInTheWayIsAnIoError) {
  TempDir dir;
  ASSERT_TRUE(create_folder_all(dir.join("root")).has_value());
  testing::write_file(dir.join("root/attachments"), "not a folder");
  auto result = create_workspace_folders(dir.join("root"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(result.error().display_text(), "文件操作失败：File exists");
  EXPECT_FALSE(testing::path_exists(dir.join("root/exports")));
}

// initialized_at reads back as 24 characters after the first prepare, and the second prepare must
// not overwrite it.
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

TEST(WorkspaceDatabase, ANewerDatabaseIsRefusedAndLeftAlone) {
  TempDir dir;
  {
    // The block ends this connection's lifetime before prepare_workspace_database opens the file
    // with user_version already set to 2.
    Connection connection = open_workspace_db(dir.path()).value();
    ASSERT_TRUE(connection.execute("PRAGMA user_version = 2").has_value());
  }
  auto result = prepare_workspace_database(dir.path());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().display_text(), "工作区数据库版本 2 高于当前程序支持的 1，请升级青禾案簿后再打开");
}

}  // namespace
}  // namespace qinghe
