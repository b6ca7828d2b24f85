/*
 * Runs setup_workspace against a FakeShell that records each state passed to manage and each
 * window spec passed to build_window, and returns a preset data directory, display and window
 * result. The workspace root comes from an environment variable that ScopedWorkspaceVariable sets,
 * or clears, for one test. Tests check the folders and the initialized_at row on disk together
 * with what the shell was asked. The failure cases check that each error stops the later steps in
 * their order.
 */
#include "app/setup_workspace.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "app/workspace_setup.h"
#include "db/workspace_db.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

using testing::TempDir;

// Records what the hook asked of the shell, and can fail where told to.
class FakeShell : public AppHandle {
 public:
  // The fallback root is this value plus /workspace; tests that reach the fallback set a temporary
  // folder here.
  ShellResult<std::string> data_directory = std::string("/nonexistent/data/cn.qinghe.casebook");
  std::optional<DisplayGeometry> display;
  // Default-constructed for success; set to an error only when the window step is meant to fail.
  ShellResult<void> window_result;

  std::vector<WorkspaceState> managed;
  std::vector<WindowSpec> windows;

  ShellResult<std::string> application_data_directory() override { return data_directory; }
  std::optional<DisplayGeometry> primary_display() override { return display; }
  // The state is moved in so its root can be compared once setup_workspace returns.
  void manage(WorkspaceState state) override { managed.push_back(std::move(state)); }
  // The spec is kept even when the preset result is an error.
  ShellResult<void> build_window(const WindowSpec& spec) override {
    windows.push_back(spec);
    return window_result;
  }
};

// Sets QINGHE_WORKSPACE (or unsets it with nullptr) for one test.
class ScopedWorkspaceVariable {
 public:
  explicit ScopedWorkspaceVariable(const char* value) {
    // Null removes the variable, which forces the data-directory fallback.
    if (value) setenv("QINGHE_WORKSPACE", value, 1);
    else unsetenv("QINGHE_WORKSPACE");
  }
  // Removing rather than restoring leaves the variable unset for whatever test runs next.
  ~ScopedWorkspaceVariable() { unsetenv("QINGHE_WORKSPACE"); }
};

// Yields an empty string when no initialized_at row exists, which fails the size checks below.
std::string read_initialized_at(const std::string& root) {
  Connection connection = open_workspace_db(root).value();
  Statement statement = connection.prepare("SELECT value FROM app_meta WHERE key = 'initialized_at'").value();
  if (!statement.step().value()) return "";
  return statement.text(0);
}

TEST(SetupWorkspace, PreparesTheRootRegistersStateAndOpensTheMainWindow) {
  TempDir dir;
  const std::string root = dir.join("案卷/workspace");
  // Surrounding spaces test the trimming; the registered root must come back without them.
  ScopedWorkspaceVariable variable(("  " + root + "  ").c_str());
  FakeShell shell;
  shell.display = DisplayGeometry{2560, 1600, 2};

  ASSERT_TRUE(setup_workspace(shell).has_value());

  for (const auto* sub : {"/attachments", "/exports", "/recovery/staging"})
    EXPECT_TRUE(testing::is_directory(root + sub)) << sub;
  EXPECT_EQ(read_initialized_at(root).size(), 24u);
  ASSERT_EQ(shell.managed.size(), 1u);
  EXPECT_EQ(shell.managed[0].root, root);
  ASSERT_EQ(shell.windows.size(), 1u);
  const WindowSpec& window = shell.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, "青禾案簿 · 本地案卷");
  EXPECT_EQ(window.inner_size, (LogicalSize{1240, 760}));
  EXPECT_EQ(window.minimum_inner_size, (LogicalSize{1180, 720}));
  EXPECT_TRUE(window.resizable);
  EXPECT_TRUE(window.centred);
}

TEST(SetupWorkspace, WithoutAUsableVariableTheRootIsInTheDataDirectory) {
  // Unset, empty, blank with an ideographic space, and not valid UTF-8: none is usable, so each
  // falls back.
  for (const char* value : {static_cast<const char*>(nullptr), "", "  \u3000 ", "/tmp/\xff\xfe"}) {
    TempDir dir;
    ScopedWorkspaceVariable variable(value);
    FakeShell shell;
    shell.data_directory = dir.join("data/cn.qinghe.casebook");
    ASSERT_TRUE(setup_workspace(shell).has_value()) << (value ? value : "(unset)");
    ASSERT_EQ(shell.managed.size(), 1u);
    // The fallback root is the data directory with /workspace appended.
    EXPECT_EQ(shell.managed[0].root, dir.join("data/cn.qinghe.casebook/workspace"));
    EXPECT_TRUE(testing::is_directory(shell.managed[0].root + "/recovery/staging"));
    ASSERT_EQ(shell.windows.size(), 1u);
    EXPECT_EQ(shell.windows[0].inner_size, (LogicalSize{1440, 900}));  // no display known
  }
}

TEST(SetupWorkspace, ASecondStartKeepsDataAndTheFirstInitializedAt) {
  TempDir dir;
  // A second start at the same root must reuse what the first made.
  ScopedWorkspaceVariable variable(dir.path().c_str());
  FakeShell first;
  ASSERT_TRUE(setup_workspace(first).has_value());
  const std::string initialized_at = read_initialized_at(dir.path());
  testing::write_file(dir.join("attachments/keep.pdf"), "%PDF");

  FakeShell second;
  ASSERT_TRUE(setup_workspace(second).has_value());
  EXPECT_EQ(read_initialized_at(dir.path()), initialized_at);
  EXPECT_EQ(testing::read_file(dir.join("attachments/keep.pdf")), "%PDF");
}

// Every failure ends the hook before the state is registered or a window is
// asked for (except a failing window builder), with the text the shell prints.
TEST(SetupWorkspace, FailuresStopBeforeStateAndWindow) {
  // Each case builds its own root inside this shared folder.
  TempDir dir;
  {
    SCOPED_TRACE("the data directory cannot be resolved");
    ScopedWorkspaceVariable variable(nullptr);
    FakeShell shell;
    // With the variable unset, the shell's error text must reach the caller unchanged.
    shell.data_directory = std::unexpected(ShellError{"无法确定用户数据目录"});
    auto result = setup_workspace(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), "无法确定用户数据目录");
    EXPECT_TRUE(shell.managed.empty());
    EXPECT_TRUE(shell.windows.empty());
  }
  {
    SCOPED_TRACE("a file named attachments is in the way");
    const std::string root = dir.join("file-in-the-way");
    ASSERT_TRUE(create_folder_all(root).has_value());
    // A file in place of attachments stops folder creation before exports is made.
    testing::write_file(root + "/attachments", "");
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;
    auto result = setup_workspace(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), "文件操作失败：" + root + "/attachments：File exists");
    EXPECT_FALSE(testing::path_exists(root + "/exports"));
    EXPECT_TRUE(shell.managed.empty());
    EXPECT_TRUE(shell.windows.empty());
  }
  {
    SCOPED_TRACE("the database cannot be opened");
    const std::string root = dir.join("database-is-a-folder");
    // A folder at the database path must give a Db-kind AppError.
    ASSERT_TRUE(create_folder_all(root + "/workspace.db").has_value());
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;
    auto result = setup_workspace(shell);
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<AppError>(result.error().error()));
    EXPECT_EQ(std::get<AppError>(result.error().error()).kind(), AppError::Kind::Db);
    EXPECT_TRUE(result.error().display_text().starts_with("数据库操作失败：")) << result.error().display_text();
    EXPECT_TRUE(shell.managed.empty());
  }
  {
    SCOPED_TRACE("the database is newer than this program");
    const std::string root = dir.join("newer");
    ASSERT_TRUE(create_folder_all(root).has_value());
    {
      Connection connection = open_workspace_db(root).value();
      // Setting user_version to 2 is the only write; the expected text names version 2 against the
      // supported 1, and zero tables afterwards shows nothing else was written.
      ASSERT_TRUE(connection.execute("PRAGMA user_version = 2").has_value());
    }
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;
    auto result = setup_workspace(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), "工作区数据库版本 2 高于当前程序支持的 1，请升级青禾案簿后再打开");
    Connection connection = open_workspace_db(root).value();
    Statement tables = connection.prepare("SELECT count(*) FROM sqlite_master").value();
    ASSERT_TRUE(tables.step().value());
    EXPECT_EQ(tables.integer(0), 0) << "the newer database was modified";
    EXPECT_TRUE(shell.managed.empty());
  }
  {
    SCOPED_TRACE("the window cannot be built");
    const std::string root = dir.join("no-window");
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;
    // Only the window build fails; folders, database and manage have all run before it.
    shell.window_result = std::unexpected(ShellError{"窗口创建失败"});
    auto result = setup_workspace(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), "窗口创建失败");
    EXPECT_EQ(shell.managed.size(), 1u);  // registered before the window, as the steps are ordered
    // The database step completed although the whole call failed.
    EXPECT_EQ(read_initialized_at(root).size(), 24u);
  }
}

}  // namespace
}  // namespace qinghe
