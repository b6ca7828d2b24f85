// The start-up sweep: the program's own temporaries are deleted, a copy that a
// placement note names and no material row does is moved into recovery,
// everything else stays, and nothing is touched while another process has
// work in progress.

#include "app/leftover_sweep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/prepare_workspace.h"
#include "materials/archive_files.h"
#include "materials/material_archive.h"
#include "materials/material_relocate.h"
#include "materials/placement_record.h"
#include "reports/export_file.h"
#include "support/command_harness.h"
#include "support/fixtures.h"
#include "util/ids.h"
#include "util/temporaries_lock.h"
#include "util/time.h"

namespace qinghe {
namespace {

using testing::TestWorkspace;

class LeftoverSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    case_id_ = testing::add_case(workspace_);
    const std::string folder = "attachments/" + case_id_ + "/";
    recorded_ = folder + new_id() + "-判决书.pdf";
    ASSERT_TRUE(
        workspace_.db().execute("INSERT INTO materials (id, case_id, original_name, stored_path, size_bytes, sha256, "
                                "archived_at) VALUES ('m1', '" +
                                case_id_ + "', '判决书.pdf', '" + recorded_ + "', 3, 'h', 't')"));
    unreferenced_ = folder + new_id() + "-起诉状 副本.pdf";
    // An archive stopped between moving its copies and recording them: its
    // note names a copy in place, a recorded one and one never moved.
    note_ = "recovery/staging/" + kPlacementRecordName.with_id(new_id());
    put(note_, unreferenced_ + "\n" + recorded_ + "\n" + folder + new_id() + "-未移动.pdf\n" +
                   "attachments/../workspace.db\n");
    // The program's own temporaries, named as their writers name them; a probe
    // under its plain name or under a call's own.
    const std::string staging = "recovery/staging/";
    temporaries_ = {staging + kArchiveStagingCopy.with_id(new_id()), staging + kRelocationStagingCopy.with_id(new_id()),
                    staging + std::string(kWriteProbeName),          staging + kWriteProbe.with_id(new_id()),
                    "attachments/" + std::string(kWriteProbeName),   "attachments/" + kWriteProbe.with_id(new_id()),
                    folder + kPlacementCopy.with_id(new_id()),       "exports/" + kExportTemporary.with_id(new_id())};
    // Files the program did not make, or that no note names: they stay where they are.
    kept_ = {recorded_,
             staging + kArchiveStagingCopy.with_id("用户放的"),
             staging + kArchiveStagingCopy.with_id(new_id()) + ".bak",
             staging + kRelocationStagingCopy.with_id(std::string(kRecordIdLength, 'x')),  // an id's length only
             "exports/某某借款纠纷-办案日志-v1.md",
             "exports/" + kExportTemporary.with_id("x"),
             "attachments/" + kWriteProbe.with_id("x"),
             staging + std::string(kWriteProbeName) + ".bak",
             folder + "自己放的文件.pdf",
             "attachments/另一个案件/" + new_id() + "-没有记录也没有便条.pdf",
             "attachments/另一个案件/" + kPlacementCopy.with_id(new_id())};
    for (const auto& name : temporaries_) put(name, "temporary");
    for (const auto& name : kept_) put(name, "kept");
    put(unreferenced_, "唯一的副本");
  }

  void put(const std::string& name, std::string_view content) const {
    std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
    testing::write_file(at(name), content);
  }
  std::string at(const std::string& name) const { return workspace_.root() + "/" + name; }
  std::string recovered() const {
    return "recovery/unreferenced-" + date_text_cn(now_instant()) + "/" +
           unreferenced_.substr(std::string("attachments/").size());
  }

  TestWorkspace workspace_;
  std::string case_id_;
  std::string recorded_;
  std::string unreferenced_;
  std::string note_;
  std::vector<std::string> temporaries_;
  std::vector<std::string> kept_;
};

TEST_F(LeftoverSweep, DeletesTemporariesAndMovesWhatANoteNamesAndNoRowIntoRecovery) {
  const SweepResult result = sweep_leftovers(workspace_.root());
  EXPECT_TRUE(result.swept);
  EXPECT_EQ(result.removed, temporaries_.size());
  EXPECT_EQ(result.moved, 1u);
  for (const auto& name : temporaries_) EXPECT_FALSE(testing::path_exists(at(name))) << name;
  for (const auto& name : kept_) EXPECT_EQ(testing::read_file(at(name)), "kept") << name;
  EXPECT_FALSE(testing::path_exists(at(unreferenced_)));
  EXPECT_EQ(testing::read_file(at(recovered())), "唯一的副本");
  EXPECT_FALSE(testing::path_exists(at(note_)));
  EXPECT_TRUE(testing::path_exists(at("workspace.db")));

  // A second sweep finds nothing more; the rescued copy stays in recovery.
  const SweepResult again = sweep_leftovers(workspace_.root());
  EXPECT_EQ(again.removed + again.moved, 0u);
  EXPECT_EQ(testing::read_file(at(recovered())), "唯一的副本");
}

TEST_F(LeftoverSweep, KeepsTheNoteWhenTheRowsCannotBeRead) {
  ASSERT_TRUE(workspace_.db().execute("ALTER TABLE materials RENAME TO materials_elsewhere"));
  const SweepResult result = sweep_leftovers(workspace_.root());
  EXPECT_EQ(result.moved, 0u);
  EXPECT_EQ(testing::read_file(at(unreferenced_)), "唯一的副本");
  EXPECT_TRUE(testing::path_exists(at(note_)));  // a later start tries again
  EXPECT_FALSE(testing::path_exists(at(temporaries_[0])));
}

TEST_F(LeftoverSweep, LeavesEverythingAloneWhileAnotherProcessHasWorkInProgress) {
  {
    // A command of another process holds the lock from its first temporary on.
    const auto in_progress = TemporariesLock::share(workspace_.root());
    ASSERT_TRUE(in_progress.has_value());
    const SweepResult result = sweep_leftovers(workspace_.root());
    EXPECT_FALSE(result.swept);
    for (const auto& name : temporaries_) EXPECT_TRUE(testing::path_exists(at(name))) << name;
    EXPECT_TRUE(testing::path_exists(at(unreferenced_)));
    EXPECT_TRUE(testing::path_exists(at(note_)));
  }
  EXPECT_TRUE(sweep_leftovers(workspace_.root()).swept);
}

TEST_F(LeftoverSweep, RunsAsPartOfTheStartUpSteps) {
  ASSERT_TRUE(prepare_workspace(workspace_.root()).has_value());
  for (const auto& name : temporaries_) EXPECT_FALSE(testing::path_exists(at(name))) << name;
  EXPECT_EQ(testing::read_file(at(recovered())), "唯一的副本");
}

}  // namespace
}  // namespace qinghe
