/*
 * Runs setup_hook against a FakeShell that stands in for the application shell, with the workspace
 * root chosen through the environment variable that ScopedWorkspaceVariable sets or clears for one
 * test. Each test calls setup_hook once or twice, then checks what it left on disk (the folders,
 * and the app_meta row read back by read_initialized_at) and what it asked of the shell (states
 * handed to manage, specs handed to build_window). The failure tests rely on the hook's order of
 * steps: root, folders, database, registering the state, then the window. An error at any step
 * leaves every later step undone.
 */
#include "app/setup_hook.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/prepare_workspace.h"
#include "db/workspace_db.h"
#include "support/schema_versions.h"
#include "support/temp_dir.h"
#include "util/fs.h"
#include "util/text.h"

namespace qinghe {
namespace {

using testing::TempDir;

// Records what the hook asked of the shell, and can fail where told to.
class FakeShell : public AppHandle {
 public:
  // When no usable variable is set, the hook builds the root from this value plus /workspace.
  // Tests that need that fallback put a temporary folder here, and setting it to an error makes
  // the hook fail before any folder is made.
  ShellResult<std::string> data_directory = std::string("/nonexistent/data/cn.qinghe.casebook");
  // Left empty, the hook knows no display and the window is asked for at 1440 by 900; the display
  // set in the first test leads to 1240 by 760 instead.
  std::optional<DisplayGeometry> display;
  // Tests that expect the hook to succeed leave this default-constructed; one test sets an error
  // so that build_window fails after manage has already run.
  ShellResult<void> window_result;

  // Every state passed to manage, in order: one entry after a successful hook, none after a
  // failure that comes before the window step.
  std::vector<WorkspaceState> managed;
  std::vector<WindowSpec> windows;

  ShellResult<std::string> application_data_directory() override { return data_directory; }
  std::optional<DisplayGeometry> primary_display() override { return display; }
  // Moves the state into the vector so that a test can read its root after the hook has returned.
  void manage(WorkspaceState state) override { managed.push_back(std::move(state)); }
  // Records the spec before returning the preset result, so the requested window is visible to the
  // test even when building it fails.
  ShellResult<void> build_window(const WindowSpec& spec) override {
    windows.push_back(spec);
    return window_result;
  }
};

// Sets QINGHE_WORKSPACE (or unsets it with nullptr) for one test.
class ScopedWorkspaceVariable {
 public:
  // A null value unsets the variable so that the hook must fall back to the data directory;
  // setenv's third argument overwrites any value already present.
  explicit ScopedWorkspaceVariable(const char* value) {
    if (value)
      setenv("QINGHE_WORKSPACE", value, 1);
    else
      unsetenv("QINGHE_WORKSPACE");
  }
  // Unsets on every exit rather than restoring an earlier value, so the next test starts with the
  // variable absent.
  ~ScopedWorkspaceVariable() { unsetenv("QINGHE_WORKSPACE"); }
};

// Opens a connection of its own and returns an empty string when no initialized_at row exists, so
// a size check on the result also fails if the row was never written.
std::string read_initialized_at(const std::string& root) {
  Connection connection = open_workspace_db(root).value();
  Statement statement = connection.prepare("SELECT value FROM app_meta WHERE key = 'initialized_at'").value();
  if (!statement.step().value()) return "";
  return statement.text(0);
}

TEST(SetupWorkspace, PreparesTheRootRegistersStateAndOpensTheMainWindow) {
  TempDir dir;
  // A nested root under a non-ASCII folder that does not exist yet, so the hook must create the
  // parents as well.
  const std::string root = dir.join("案卷/workspace");
  // The spaces around the root check that the hook trims the variable; managed[0].root must equal
  // the root without them.
  ScopedWorkspaceVariable variable(("  " + root + "  ").c_str());
  FakeShell shell;
  // With this display the expected inner size is 1240 by 760, against the 1440 by 900 used when no
  // display is known.
  shell.display = DisplayGeometry{2560, 1600, 2};

  ASSERT_TRUE(setup_hook(shell).has_value());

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
  // Each value must be rejected as a root: unset, empty, only ASCII spaces and an ideographic
  // space (U+3000), and bytes that are not valid UTF-8. Every one falls back to the data
  // directory.
  for (const char* value : {static_cast<const char*>(nullptr), "", "  \u3000 ", "/tmp/\xff\xfe"}) {
    // A fresh temporary folder for each value, so each fallback creates its workspace from
    // nothing.
    TempDir dir;
    ScopedWorkspaceVariable variable(value);
    FakeShell shell;
    shell.data_directory = dir.join("data/cn.qinghe.casebook");
    ASSERT_TRUE(setup_hook(shell).has_value()) << (value ? value : "(unset)");
    ASSERT_EQ(shell.managed.size(), 1u);
    EXPECT_EQ(shell.managed[0].root, dir.join("data/cn.qinghe.casebook/workspace"));
    EXPECT_TRUE(testing::is_directory(shell.managed[0].root + "/recovery/staging"));
    ASSERT_EQ(shell.windows.size(), 1u);
    EXPECT_EQ(shell.windows[0].inner_size, (LogicalSize{1440, 900}));  // no display known
  }
}

// The root is the temporary folder itself, so the second start finds the folders and the database
// that the first start made.
TEST(SetupWorkspace, ASecondStartKeepsDataAndTheFirstInitializedAt) {
  TempDir dir;
  ScopedWorkspaceVariable variable(dir.path().c_str());
  FakeShell first;
  ASSERT_TRUE(setup_hook(first).has_value());
  const std::string initialized_at = read_initialized_at(dir.path());
  // A file placed between the two starts must come through the second start unchanged.
  testing::write_file(dir.join("attachments/keep.pdf"), "%PDF");

  FakeShell second;
  ASSERT_TRUE(setup_hook(second).has_value());
  EXPECT_EQ(read_initialized_at(dir.path()), initialized_at);
  EXPECT_EQ(testing::read_file(dir.join("attachments/keep.pdf")), "%PDF");
}

// Every failure ends the hook before the state is registered or a window is
// asked for (except a failing window builder), with the text the shell prints.
TEST(SetupWorkspace, FailuresStopBeforeStateAndWindow) {
  // One temporary folder holds a differently named root for each case, so no case sees another
  // case's files.
  TempDir dir;
  {
    SCOPED_TRACE("the data directory cannot be resolved");
    ScopedWorkspaceVariable variable(nullptr);
    FakeShell shell;
    // Only the data directory fails, and with the variable unset the hook has to ask for it; the
    // ShellError text must be passed through unchanged.
    shell.data_directory = std::unexpected(ShellError{"无法确定用户数据目录"});
    auto result = setup_hook(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), "无法确定用户数据目录");
    EXPECT_TRUE(shell.managed.empty());
    EXPECT_TRUE(shell.windows.empty());
  }
  {
    SCOPED_TRACE("a file named attachments is in the way");
    const std::string root = dir.join("file-in-the-way");
    ASSERT_TRUE(create_folder_all(root).has_value());
    // A regular file where the attachments folder belongs makes folder creation fail; exports,
    // which is made after attachments, must not exist afterwards.
    testing::write_file(root + "/attachments", "");
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;
    auto result = setup_hook(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), "文件操作失败：" + root + "/attachments：File exists");
    EXPECT_FALSE(testing::path_exists(root + "/exports"));
    EXPECT_TRUE(shell.managed.empty());
    EXPECT_TRUE(shell.windows.empty());
  }
  {
    SCOPED_TRACE("the database cannot be opened");
    const std::string root = dir.join("database-is-a-folder");
    // A folder at the database path makes the open fail. The error must be an AppError of kind Db
    // rather than a shell error.
    ASSERT_TRUE(create_folder_all(root + "/workspace.db").has_value());
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;
    auto result = setup_hook(shell);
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
      // The newer schema version is the only write, so a table count of zero after the refused
      // start shows the hook created no schema in it.
      Connection connection = open_workspace_db(root).value();
      ASSERT_TRUE(connection.execute(testing::set_schema_version(testing::kNewerSchemaVersion)).has_value());
    }
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;
    auto result = setup_hook(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), testing::newer_database_refusal());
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
    // Only the window fails, so every earlier step has already run.
    shell.window_result = std::unexpected(ShellError{"窗口创建失败"});
    auto result = setup_hook(shell);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(), "窗口创建失败");
    EXPECT_EQ(shell.managed.size(), 1u);  // registered before the window, as the steps are ordered
    // The database was prepared even though the hook as a whole failed.
    EXPECT_EQ(read_initialized_at(root).size(), 24u);
  }
}

// A missing or empty database file is a new workspace only while attachments
// holds no file: beside archived copies its records were lost, and the start
// is refused with the database named. A database file that is no database (a
// folder in its place, other bytes) is refused too. A refused start writes
// nothing at all: no folder, no log file, not a byte.
TEST(SetupWorkspace, ARefusedStartLeavesTheFolderAsItFoundIt) {
  // LinkToNothing is a symlink whose target does not exist; Populated is a database made by
  // prepare_workspace_database plus one marker row; Folder and OtherBytes put something that is
  // not a database at the path.
  enum class Database { Missing, LinkToNothing, Empty, Populated, Folder, OtherBytes };
  // Refusal texts as patterns: format_text replaces {} with the database path when they are
  // compared.
  constexpr const char* kMissing = "工作区数据库文件不存在，而附件目录中已有归档文件，请从备份恢复数据库后再打开：{}";
  constexpr const char* kEmpty = "工作区数据库文件为空，而附件目录中已有归档文件，请从备份恢复数据库后再打开：{}";
  constexpr const char* kCannotOpen = "数据库操作失败：{}：unable to open database file";
  constexpr const char* kNotADatabase = "数据库操作失败：{}：file is not a database";
  struct Case {
    const char* label;
    Database database;
    std::optional<std::vector<std::string>> attachments;  // files below attachments (a trailing "/" makes a
                                                          // folder); none: no attachments folder at all
    const char* refusal;  // the message, "{}" standing for the database path; null: a new workspace
  };
  const std::vector<std::string> no_files;
  // Empty folders alone, with no file in them, still count as a new workspace. A single file
  // anywhere below attachments turns a missing file, a dangling link or an empty file into a
  // refusal.
  const Case cases[] = {
      {"no database, no attachments folder", Database::Missing, std::nullopt, nullptr},
      {"no database, empty attachments", Database::Missing, no_files, nullptr},
      {"no database, only empty folders", Database::Missing, std::vector<std::string>{"case-a/", "case-b/sub/"},
       nullptr},
      {"no database beside copies", Database::Missing, std::vector<std::string>{"case-a/起诉状.pdf"}, kMissing},
      {"a link to nothing, empty attachments", Database::LinkToNothing, no_files, nullptr},
      {"a link to nothing beside copies", Database::LinkToNothing, std::vector<std::string>{"case-a/起诉状.pdf"},
       kMissing},
      {"empty database, empty attachments", Database::Empty, no_files, nullptr},
      {"empty database, only empty folders", Database::Empty, std::vector<std::string>{"case-a/", "case-b/sub/"},
       nullptr},
      {"empty database, a file deep in attachments", Database::Empty,
       std::vector<std::string>{"case-a/", "case-b/证据/2024/录音.m4a"}, kEmpty},
      {"populated database beside copies", Database::Populated, std::vector<std::string>{"case-a/起诉状.pdf"}, nullptr},
      {"a folder in the database's place", Database::Folder, std::nullopt, kCannotOpen},
      {"other bytes in the database file, beside copies", Database::OtherBytes,
       std::vector<std::string>{"case-a/起诉状.pdf"}, kNotADatabase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string root = dir.join("workspace");
    const std::string database = root + "/workspace.db";
    // The link target lies outside the workspace and is never created, so the link dangles.
    const std::string link_target = dir.join("elsewhere/workspace.db");
    ASSERT_TRUE(create_folder_all(root).has_value());
    if (c.attachments) {
      ASSERT_TRUE(create_folder_all(root + "/attachments").has_value());
    }
    // value_or yields no entries when the case has no attachments folder at all.
    for (const std::string& entry : c.attachments.value_or(no_files)) {
      const std::string path = root + "/attachments/" + entry;
      // A trailing slash marks an empty folder; any other entry gets its parent folders and then a
      // file.
      if (entry.ends_with("/")) {
        ASSERT_TRUE(create_folder_all(path).has_value());
      } else {
        ASSERT_TRUE(create_folder_all(parent_folder(path)).has_value());
        testing::write_file(path, "副本");
      }
    }
    if (c.database == Database::LinkToNothing) {
      ASSERT_TRUE(create_folder_all(parent_folder(link_target)).has_value());
      // symlink takes the target first and the link path second.
      ASSERT_EQ(symlink(link_target.c_str(), database.c_str()), 0);
    }
    if (c.database == Database::Empty) testing::write_file(database, "");
    if (c.database == Database::Folder) {
      ASSERT_TRUE(create_folder_all(database).has_value());
    }
    // Built for every case but written only for OtherBytes, so the check after the hook compares
    // against the very same bytes.
    std::string other_bytes(8192, '\0');
    // Fills all 8192 bytes with a computed pattern, which the hook is expected to report as not a
    // database.
    for (std::size_t i = 0; i < other_bytes.size(); ++i) other_bytes[i] = static_cast<char>(i * 131 % 251);
    if (c.database == Database::OtherBytes) testing::write_file(database, other_bytes);
    if (c.database == Database::Populated) {
      // A real database with a marker row, which a successful start must keep.
      ASSERT_TRUE(prepare_workspace_database(root).has_value());
      ASSERT_TRUE(open_workspace_db(root).value().execute("INSERT INTO app_meta VALUES ('kept', 'yes')").has_value());
    }
    // Every path below the temporary folder, sorted. This includes the link target's folder
    // outside the root, so two listings compare equal only if nothing was created or removed
    // anywhere.
    const auto listing = [&] {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        names.push_back(entry.path().string());
      std::sort(names.begin(), names.end());
      return names;
    };
    // Taken after all the preparation, so only what setup_hook does shows up as a difference.
    const std::vector<std::string> before = listing();
    ScopedWorkspaceVariable variable(root.c_str());
    FakeShell shell;

    auto result = setup_hook(shell);

    if (c.refusal) {
      // A refused case that started anyway is reported and skipped, because the checks below read
      // result.error().
      if (result.has_value()) {
        ADD_FAILURE() << "started as a new workspace";
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<AppError>(result.error().error()));
      EXPECT_EQ(result.error().display_text(), format_text(c.refusal, {database}));
      EXPECT_EQ(listing(), before) << "the refused start created or removed a file";
      // The empty database file must still hold no bytes after the refusal.
      if (c.database == Database::Empty) {
        EXPECT_EQ(testing::read_file(database), "");
      }
      if (c.database == Database::OtherBytes) {
        EXPECT_TRUE(testing::read_file(database) == other_bytes) << "the file was written";
      }
      EXPECT_TRUE(shell.managed.empty());
      EXPECT_TRUE(shell.windows.empty());
    } else {
      ASSERT_TRUE(result.has_value()) << result.error().display_text();
      EXPECT_EQ(read_initialized_at(root).size(), 24u);
      EXPECT_EQ(shell.managed.size(), 1u);
      // A populated database must still hold the marker row written before the start.
      if (c.database == Database::Populated) {
        Connection connection = open_workspace_db(root).value();
        Statement kept = connection.prepare("SELECT value FROM app_meta WHERE key = 'kept'").value();
        ASSERT_TRUE(kept.step().value());
        EXPECT_EQ(kept.text(0), "yes");
      }
    }
  }
}

}  // namespace
}  // namespace qinghe
