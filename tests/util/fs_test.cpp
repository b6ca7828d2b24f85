/*
 * Tests the file-system helpers: path joining and parent folders, and the fixed folder names a
 * WorkspaceLayout derives from its root. It also creates and flushes folders inside a real
 * temporary folder, including the io error when a file stands in the way.
 */
#include "util/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.h"
#include "util/workspace_layout.h"

namespace qinghe {
namespace {

TEST(Paths, JoinAndParent) {
  EXPECT_EQ(join_path("/w", "a"), "/w/a");
  EXPECT_EQ(join_path("/w/", "a"), "/w/a");
  // An empty base still gets the separator, so the result is rooted; a bare name's parent is ".".
  EXPECT_EQ(join_path("", "a"), "/a");
  EXPECT_EQ(parent_folder("/w/a/b.pdf"), "/w/a");
  EXPECT_EQ(parent_folder("/b.pdf"), "/");
  EXPECT_EQ(parent_folder("b.pdf"), ".");
}

TEST(Paths, WorkspaceLayoutNamesEachPart) {
  const WorkspaceLayout layout("/w/");
  // root is kept as given, with its trailing slash, while the derived paths carry no doubled
  // slash.
  EXPECT_EQ(layout.root, "/w/");
  EXPECT_EQ(layout.database, "/w/workspace.db");
  EXPECT_EQ(layout.attachments, "/w/attachments");
  EXPECT_EQ(layout.exports, "/w/exports");
  EXPECT_EQ(layout.recovery, "/w/recovery");
  EXPECT_EQ(layout.staging, "/w/recovery/staging");
}

TEST(Folders, AreCreatedWithTheirParentsAndFlushed) {
  testing::TempDir dir;
  const std::string deep = dir.join("a/b/c");
  ASSERT_TRUE(create_folder_all(deep).has_value());
  ASSERT_TRUE(create_folder_all(deep).has_value());  // an existing folder is fine
  struct stat info {};
  ASSERT_EQ(stat(deep.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_TRUE(sync_folder(deep).has_value());
  // Flushing a folder that does not exist fails rather than being ignored.
  EXPECT_FALSE(sync_folder(dir.join("missing")).has_value());
}

TEST(Folders, AFileInTheWayIsIo) {
  testing::TempDir dir;
  std::ofstream(dir.join("file")) << "x";
  EXPECT_TRUE(is_regular_file(dir.join("file")));
  EXPECT_FALSE(is_regular_file(dir.path()));
  // A path with an embedded NUL byte must not be read as its text up to the NUL, which here names
  // an existing file.
  EXPECT_FALSE(is_regular_file(dir.join("file") + std::string(1, '\0') + "x"));
  const Status blocked = create_folder_all(dir.join("file/below"));
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().wire_code(), "io");
  // An existing regular file at the target itself also fails, unlike an existing folder.
  EXPECT_FALSE(create_folder_all(dir.join("file")).has_value());
}

}  // namespace
}  // namespace qinghe
