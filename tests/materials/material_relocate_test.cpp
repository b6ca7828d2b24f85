// material_relocate: only a file with the archived fingerprint comes back, and
// the copy in place is replaced by one rename of a verified copy, never lost.

#include <functional>

#include "material_fixtures.h"
#include "materials/material_relocate.h"
#include "materials/test_seams.h"

namespace qinghe {
namespace {

using testing::add_case;
using testing::attachment_files;
using testing::picked_file;
using testing::staging_files;
using testing::TestWorkspace;

class Relocation : public ::testing::Test {
 protected:
  // Each test starts from one archived file. copy_ is the copy in place that every check below
  // compares against.
  void SetUp() override {
    case_id_ = add_case(workspace_);
    material_ = testing::archive_ok(workspace_, case_id_, {picked_file(workspace_, "判决书.pdf", kContent)})[0];
    copy_ = material_["absolutePath"];
  }
  void TearDown() override {
#if defined(QINGHE_AUTOMATION)
    // Clears the hook so a meddler from one test never fires in the next.
    set_test_seam_hook({});
#endif
  }

  nlohmann::json relocate(const std::string& new_path) {
    return workspace_.ok("material_relocate", {{"materialId", material_["id"]}, {"newPath", new_path}});
  }
  nlohmann::json refuse(const std::string& new_path) {
    return workspace_.error("material_relocate", {{"materialId", material_["id"]}, {"newPath", new_path}});
  }
  // The copy in place still holds the archived bytes and nothing else was left behind.
  void expect_copy_untouched() {
    EXPECT_EQ(testing::read_file(copy_), kContent);
    EXPECT_EQ(attachment_files(workspace_).size(), 1u);
    EXPECT_EQ(staging_files(workspace_), std::vector<std::string>{});
  }

  // The content is long enough for the mid-copy cases to shrink it to half or to rewrite ten bytes
  // near its end. The changed-before case reuses its first 1000 bytes.
  static inline const std::string kContent = "判决书正文\n" + std::string(700'000, 'j');
  TestWorkspace workspace_;
  std::string case_id_;
  nlohmann::json material_;
  std::string copy_;
};

TEST_F(Relocation, BringsBackAMissingCopyFromAnIdenticalFileOfAnotherName) {
  std::filesystem::remove(copy_);
  // The check must first mark the row missing.
  ASSERT_EQ(workspace_.ok("material_check").size(), 1u);
  const std::string found = picked_file(workspace_, "另存为/final (2).pdf", kContent);

  // The found file has another name and folder; only its bytes match.
  const auto relocated = relocate(found);
  EXPECT_EQ(relocated["status"], "archived");
  // The row keeps its stored path, original name and digest; only the status and the check time
  // move.
  EXPECT_EQ(relocated["storedPath"], material_["storedPath"]);
  EXPECT_EQ(relocated["originalName"], "判决书.pdf");
  EXPECT_EQ(relocated["sha256"], material_["sha256"]);
  // Both timestamps share one format, so string order is time order.
  EXPECT_GE(relocated["lastCheckedAt"].get<std::string>(), material_["lastCheckedAt"].get<std::string>());
  EXPECT_EQ(testing::read_file(copy_), kContent);
  // The picked file stays where it was: relocation copies it and never moves it.
  EXPECT_EQ(testing::read_file(found), kContent);
  EXPECT_EQ(staging_files(workspace_), std::vector<std::string>{});
}

TEST_F(Relocation, ReplacesAPresentCopyAndAcceptsTheDigestInAnyCase) {
  Connection db = workspace_.db();
  // The stored digest is upper-cased to show that the comparison ignores case.
  ASSERT_TRUE(db.execute("UPDATE materials SET sha256 = upper(sha256)").has_value());
  const std::string found = picked_file(workspace_, "same.pdf", kContent);
  struct stat info {};
  ASSERT_EQ(stat(copy_.c_str(), &info), 0);
  // The inode from before tells an in-place overwrite apart from a rename of a new file.
  const ino_t before = info.st_ino;
  EXPECT_EQ(relocate(found)["status"], "archived");
  ASSERT_EQ(stat(copy_.c_str(), &info), 0);
  EXPECT_NE(info.st_ino, before);  // a fresh copy took the old one's place
  expect_copy_untouched();
}

TEST_F(Relocation, RefusalsWriteNothing) {
  const std::string other = picked_file(workspace_, "其他.pdf", "另一份文件");
  const std::string longer = picked_file(workspace_, "更长.pdf", kContent + "x");
  struct Case {
    std::string path;
    const char* code;
    const char* message;
  };
  // A file one byte longer is refused by digest like a different one. A folder and /dev/null are
  // reported as not existing. /proc is refused by its own rule. After each refusal the copy and
  // both folders are checked unchanged.
  const Case cases[] = {
      {other, "conflict", "重新定位失败：所选文件内容与归档原件不一致（哈希校验不通过）"},
      {longer, "conflict", "重新定位失败：所选文件内容与归档原件不一致（哈希校验不通过）"},
      {workspace_.path("picked/不存在.pdf"), "validation", "重新定位失败：所选文件不存在"},
      {workspace_.path("picked"), "validation", "重新定位失败：所选文件不存在"},
      {"/dev/null", "validation", "重新定位失败：所选文件不存在"},
      {"/proc/self/pagemap", "validation", "不支持系统虚拟文件（/proc、/sys 等）：/proc/self/pagemap"},
  };
  for (const Case& c : cases) {
    const auto error = refuse(c.path);
    EXPECT_EQ(error["code"], c.code) << c.path;
    EXPECT_EQ(error["message"], c.message) << c.path;
    expect_copy_untouched();
  }
  // An unknown id answers not_found even with an existing path.
  EXPECT_EQ(workspace_.error("material_relocate", {{"materialId", "nope"}, {"newPath", other}}),
            nlohmann::json::parse(R"({"code":"not_found","message":"材料不存在：nope"})"));
}

TEST_F(Relocation, FallsBackToACopyBesideTheTargetAcrossFileSystems) {
  testing::OtherVolumeFolder other_volume(workspace_.root());
  if (!other_volume.available()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  // Staging now lies on another device, so a rename from staging into attachments cannot work and
  // the copy must be placed some other way.
  testing::move_staging_to(workspace_, other_volume.path());
  std::filesystem::remove(copy_);
  EXPECT_EQ(relocate(picked_file(workspace_, "找回.pdf", kContent))["status"], "archived");
  expect_copy_untouched();
  // Nothing is left behind on the other volume either.
  EXPECT_EQ(testing::files_under(other_volume.path()), std::vector<std::string>{});
}

TEST_F(Relocation, AFileThatChangesOrVanishesAfterItsCheckReplacesNothing) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  const std::string found = workspace_.path("picked/找回.pdf");
  const std::string mismatch = "重新定位失败：所选文件内容与归档原件不一致（哈希校验不通过）";
  const std::string changed = "重新定位失败：所选文件在复制过程中发生变化：" + found;
  struct Case {
    const char* label;
    const char* point;  // where the picked file is meddled with
    std::function<void(const std::string& picked)> meddle;
    const char* code;
    std::string message;  // empty: not compared
  };
  // Per the labels, a change before the copy shows as a digest mismatch and a deletion as io.
  // During the copy, a shrink, a rewrite that keeps size and modification time, and a same-bytes
  // replacement by rename are each caught as a change. The check therefore looks past size and
  // time to content and file identity.
  const Case cases[] = {
      {"changed before the copy", "relocate.hashed",
       [](const std::string& f) { testing::write_file(f, kContent.substr(0, 1000) + "篡改"); }, "conflict", mismatch},
      {"deleted before the copy", "relocate.hashed", [](const std::string& f) { std::filesystem::remove(f); }, "io",
       ""},
      {"shrunk during the copy", "relocate.copy-started",
       [](const std::string& f) { std::filesystem::resize_file(f, kContent.size() / 2); }, "conflict", changed},
      {"rewritten during the copy, its time put back", "relocate.copy-started",
       [](const std::string& f) { testing::rewrite_keeping_time(f, kContent.size() - 10, "改"); }, "conflict", changed},
      {"replaced by an identical file during the copy", "relocate.copy-started",
       [](const std::string& f) { testing::replace_with_identical_file(f); }, "conflict", changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The picked file is written afresh each round, since earlier cases delete or alter it.
    picked_file(workspace_, "找回.pdf", kContent);
#if defined(QINGHE_AUTOMATION)
    // The hook captures the case by reference and meddles only at that case's own point.
    set_test_seam_hook([&](std::string_view point) {
      if (point == c.point) c.meddle(found);
    });
#endif
    const auto error = refuse(found);
    EXPECT_EQ(error["code"], c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(error["message"], c.message);
    }
    expect_copy_untouched();
  }
}

TEST_F(Relocation, AFailedPlacementKeepsTheOldCopy) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  const std::string found = picked_file(workspace_, "找回.pdf", kContent);
  // The staged copy vanishes before it is renamed: both the rename and the fallback copy fail.
  std::string staged_copy;
#if defined(QINGHE_AUTOMATION)
  set_test_seam_hook([&](std::string_view point) {
    // Fires once the staged copy has been verified, just before it is placed.
    if (point != "relocate.verified") return;
    const auto staged = staging_files(workspace_);
    // Exactly one file is staged, and its name fits the relocation pattern.
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_TRUE(kRelocationStagingCopy.matches(staged[0])) << staged[0];
    staged_copy = workspace_.root() + "/recovery/staging/" + staged[0];
    std::filesystem::remove(staged_copy);
  });
#endif
  EXPECT_EQ(refuse(found)["code"], "io");
  // A non-empty path shows the hook ran, so the io error came from the vanished staged copy.
  EXPECT_FALSE(staged_copy.empty());
  expect_copy_untouched();
}

TEST_F(Relocation, AFallbackCopyThatDiffersFromTheStagedOneIsDiscarded) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  testing::OtherVolumeFolder other_volume(workspace_.root());
  if (!other_volume.available()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  testing::move_staging_to(workspace_, other_volume.path());
  const std::string found = picked_file(workspace_, "找回.pdf", kContent);
#if defined(QINGHE_AUTOMATION)
  set_test_seam_hook([&](std::string_view point) {
    // When the copy beside the target starts, the staged copy is overwritten, so what arrives
    // differs from what was verified.
    if (point != "place.copy-started") return;
    const auto staged = testing::files_under(other_volume.path());
    const auto copy =
        std::ranges::find_if(staged, [](const std::string& name) { return kRelocationStagingCopy.matches(name); });
    ASSERT_NE(copy, staged.end());
    testing::write_file(other_volume.path() + "/" + *copy, "损坏");
  });
#endif
  // The staged copy changed while it was copied beside the target.
  const auto error = refuse(found);
  EXPECT_EQ(error["code"], "conflict");
  const std::string message = error["message"];
  const std::string prefix = "文件在归档过程中发生变化：" + workspace_.root() + "/recovery/staging/";
  // The message names the staged file through the workspace's staging path, not the other
  // volume's, and its last part fits the relocation pattern.
  EXPECT_TRUE(message.starts_with(prefix) && kRelocationStagingCopy.matches(message.substr(prefix.size()))) << message;
  expect_copy_untouched();
  // Both the discarded copy and the staged one are gone from the other volume.
  EXPECT_EQ(testing::files_under(other_volume.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace qinghe
