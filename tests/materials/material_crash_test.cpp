// Crash safety: the driver process is killed (SIGKILL) at points inside an
// archive and a relocation of a large file, then started again on the same
// workspace. No row may ever point at a missing or partial copy, the original
// is never touched, and the next archive works. What a kill leaves behind is
// put away by the next start: staging files deleted, a copy that no row
// names moved into recovery.

#include <sys/stat.h>

#include <cstring>
#include <random>
#include <set>
#include <stdexcept>

#include "material_fixtures.h"
#include "materials/material_archive.h"
#include "materials/material_relocate.h"
#include "materials/placement_record.h"
#include "materials/test_seams.h"
#include "support/driver_process.h"
#include "util/time.h"

namespace qinghe {
namespace {

using testing::DriverProcess;
using testing::TestWorkspace;

constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kLargeFileBlocks = 200;  // 200 MiB

void write_large_file(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::mt19937_64 random(20240305);
  std::string block(kBlock, '\0');
  for (std::size_t i = 0; i < block.size(); i += 8) {
    const std::uint64_t value = random();
    std::memcpy(block.data() + i, &value, 8);
  }
  FILE* out = std::fopen(path.c_str(), "wbe");
  ASSERT_NE(out, nullptr);
  for (std::size_t i = 0; i < kLargeFileBlocks; ++i) {
    std::memcpy(block.data(), &i, sizeof i);  // no two blocks alike
    ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), out), block.size());
  }
  ASSERT_EQ(std::fclose(out), 0);
}

struct FileState {
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  ino_t inode = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

FileState state_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return {info.st_size, info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec, info.st_ino};
}

std::set<std::string> listing(const std::string& folder) {
  const auto files = testing::files_under(folder);
  return {files.begin(), files.end()};
}

std::vector<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::vector<std::string> out;
  for (const std::string& name : after)
    if (!before.contains(name)) out.push_back(name);
  return out;
}

class CrashDuringArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kTestSeamsBuilt) GTEST_SKIP() << "crash points exist only in the test build";
    case_id_ = testing::add_case(workspace_);
    original_ = workspace_.path("picked/庭审录像 2024-03-05.mp4");
    write_large_file(original_);
    original_state_ = state_of(original_);
    original_digest_ = hash_file(original_).value();
  }

  std::string staging() const { return workspace_.root() + "/recovery/staging"; }
  std::string attachments() const { return workspace_.root() + "/attachments"; }
  std::string recovery() const { return workspace_.root() + "/recovery"; }

  // Starts the driver so that it kills itself at `point`, sends `request`, and
  // returns once the process is gone without an answer.
  void run_until_killed(const char* point, const nlohmann::json& request) {
    setenv("QINGHE_CRASH_AT", point, 1);
    DriverProcess driver(workspace_.root());
    unsetenv("QINGHE_CRASH_AT");
    EXPECT_THROW(driver.request(request.dump()), std::runtime_error) << point;
  }

  nlohmann::json request_after_restart(const nlohmann::json& request) {
    DriverProcess driver(workspace_.root());
    return nlohmann::json::parse(driver.request(request.dump()));
  }

  nlohmann::json archive_request() const {
    return {{"command", "material_archive"}, {"args", {{"input", {{"caseId", case_id_}, {"paths", {original_}}}}}}};
  }
  nlohmann::json relocate_request(const std::string& material_id) const {
    return {{"command", "material_relocate"}, {"args", {{"materialId", material_id}, {"newPath", original_}}}};
  }

  // After a restart: every row's copy is whole and matches its fingerprint,
  // the check finds nothing missing, and the original is as it was.
  void expect_consistent(const char* point) {
    SCOPED_TRACE(point);
    Connection db = workspace_.db();
    Statement rows = db.prepare("SELECT stored_path, size_bytes, sha256, status FROM materials").value();
    while (rows.step().value()) {
      const std::string copy = workspace_.root() + "/" + rows.text(0);
      auto digest = hash_file(copy);
      ASSERT_TRUE(digest.has_value()) << copy;
      EXPECT_EQ(digest->size, rows.integer(1));
      EXPECT_EQ(digest->sha256, rows.text(2));
      EXPECT_EQ(digest->sha256, original_digest_.sha256);
      EXPECT_EQ(rows.text(3), "archived");
    }
    const auto check = request_after_restart({{"command", "material_check"}});
    EXPECT_EQ(check, nlohmann::json::parse(R"({"ok":[]})"));
    EXPECT_EQ(state_of(original_), original_state_);
  }

  TestWorkspace workspace_;
  std::string case_id_;
  std::string original_;
  FileState original_state_;
  FileDigest original_digest_;
};

TEST_F(CrashDuringArchive, NoRowEverPointsAtAMissingOrPartialCopy) {
  const auto full_size = static_cast<std::int64_t>(kBlock * kLargeFileBlocks);
  struct ArchivePoint {
    const char* point;
    const TemporaryName* staging_leftover;  // the kind of the one file the kill leaves in staging
    bool staging_leftover_whole;            // for a copy: it is whole
    bool unrecorded_copy;                   // the kill leaves a whole copy under attachments that no row names
    std::int64_t rows_after;
  };
  const ArchivePoint archive_points[] = {
      {"archive.copy-started", &kArchiveStagingCopy, false, false, 0},
      {"archive.staged", &kArchiveStagingCopy, true, false, 0},
      {"archive.moved", &kPlacementRecordName, false, true, 0},  // the note naming the paths being filled
      {"archive.committed", &kPlacementRecordName, false, false, 1},
  };
  for (const ArchivePoint& p : archive_points) {
    SCOPED_TRACE(p.point);
    const auto attached_before = listing(attachments());
    const auto recovered_before = listing(recovery());
    run_until_killed(p.point, archive_request());

    // What the kill left, before any start has looked at it.
    const auto staged = listing(staging());
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_TRUE(p.staging_leftover->matches(*staged.begin())) << *staged.begin();
    if (p.staging_leftover == &kArchiveStagingCopy) {
      const std::int64_t size = state_of(staging() + "/" + *staged.begin()).size;
      if (p.staging_leftover_whole)
        EXPECT_EQ(size, full_size);
      else
        EXPECT_LT(size, full_size);
    }
    const auto attached = added(attached_before, listing(attachments()));
    ASSERT_EQ(attached.size(), p.unrecorded_copy || p.rows_after > 0 ? 1u : 0u);

    // The next start puts it away.
    expect_consistent(p.point);
    EXPECT_EQ(workspace_.count("SELECT COUNT(*) FROM materials"), p.rows_after);
    EXPECT_EQ(listing(staging()), std::set<std::string>{});
    const auto recovered = added(recovered_before, listing(recovery()));
    if (p.unrecorded_copy) {
      EXPECT_EQ(added(attached_before, listing(attachments())), std::vector<std::string>{});
      ASSERT_EQ(recovered.size(), 1u);
      // recovery/unreferenced-<date>/<case id>/<material id>-<name>, whole.
      EXPECT_TRUE(recovered[0].starts_with("unreferenced-" + date_text_cn(now_instant()) + "/" + attached[0]))
          << recovered[0];
      EXPECT_EQ(hash_file(recovery() + "/" + recovered[0]).value().sha256, original_digest_.sha256);
    } else {
      EXPECT_EQ(recovered, std::vector<std::string>{});
    }
  }

  Connection db = workspace_.db();
  Statement first = db.prepare("SELECT id, stored_path FROM materials").value();
  ASSERT_TRUE(first.step().value());
  const std::string material_id = first.text(0);
  const std::string copy = workspace_.root() + "/" + first.text(1);

  struct RelocatePoint {
    const char* point;
    bool staging_leftover_whole;  // the one .relocate left in staging is whole
    bool replaced;                // the copy in place is the new one
  };
  const RelocatePoint relocate_points[] = {
      {"relocate.copy-started", false, false},
      {"relocate.verified", true, false},
      {"relocate.replaced", false, true},
  };
  for (const RelocatePoint& p : relocate_points) {
    SCOPED_TRACE(p.point);
    const FileState copy_before = state_of(copy);
    run_until_killed(p.point, relocate_request(material_id));
    const auto staged = listing(staging());
    if (p.replaced) {
      EXPECT_NE(state_of(copy).inode, copy_before.inode);
      ASSERT_EQ(staged.size(), 1u);
      EXPECT_TRUE(kPlacementRecordName.matches(*staged.begin())) << *staged.begin();
    } else {
      EXPECT_EQ(state_of(copy), copy_before);
      ASSERT_EQ(staged.size(), 1u);
      EXPECT_TRUE(kRelocationStagingCopy.matches(*staged.begin())) << *staged.begin();
      const std::int64_t size = state_of(staging() + "/" + *staged.begin()).size;
      if (p.staging_leftover_whole)
        EXPECT_EQ(size, full_size);
      else
        EXPECT_LT(size, full_size);
    }
    expect_consistent(p.point);
    EXPECT_EQ(listing(staging()), std::set<std::string>{});
  }

  // Started again without a crash point, both work.
  EXPECT_EQ(request_after_restart(relocate_request(material_id))["ok"]["status"], "archived");
  const auto archived = request_after_restart(archive_request());
  ASSERT_TRUE(archived.contains("ok")) << archived;
  EXPECT_EQ(archived["ok"][0]["sha256"], original_digest_.sha256);
  expect_consistent("after the crashes");
  EXPECT_EQ(listing(staging()), std::set<std::string>{});
  EXPECT_EQ(hash_file(original_).value().sha256, original_digest_.sha256);
}

}  // namespace
}  // namespace qinghe
