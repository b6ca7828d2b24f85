// Records written into a case while another program archives and restores it.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/command_harness.h"
#include "support/driver_process.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::DriverProcess;
using testing::TestWorkspace;

// The exact refusal the write commands give when their own check finds the case archived; an
// answer carrying this message counts as expected, any other error does not.
constexpr std::string_view kArchivedCase = "案卷已归档，不能新增记录；请先恢复案卷";

// Each guarded write checks that the case is active and then writes. The
// database itself is made to refuse every row written into a case that is
// not active, so a write that lands after the other process archived the
// case past its check answers that refusal instead of a result or the
// archived-case conflict.
TEST(GuardedWrites, NeverLandInACaseThatAnotherProcessArchivedMeanwhile) {
  // 120 rounds of the six writes below make 720 writes, the total the failure message reports.
  constexpr int kRounds = 120;
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  const json event = {{"caseId", case_id},
                      {"eventType", "phone"},
                      {"title", "电话沟通"},
                      {"occurredAt", "2024-03-05T01:30:00.000Z"}};
  const json task = {{"caseId", case_id},
                     {"kind", "todo"},
                     {"title", "准备证据目录"},
                     {"dueAt", "2024-04-01T01:00:00.000Z"}};
  const json record = {{"caseId", case_id}, {"title", "阅卷笔记"}, {"body", "要点"}};
  // The event, task and record to update are made now, while the case is still active and before
  // the triggers exist, so the update writes have rows to target.
  const std::string event_id = workspace.ok("event_create", {{"input", event}})["id"];
  const std::string task_id = workspace.ok("task_create", {{"input", task}})["id"];
  json existing_record = record;
  existing_record["id"] = workspace.ok("work_record_save", {{"input", record}})["id"];
  // Three tables times two kinds of write give six triggers, each named after both so their names
  // never clash.
  for (const char* table : {"case_events", "task_deadlines", "work_records"}) {
    for (const char* write : {"INSERT", "UPDATE"}) {
      testing::run_sql(workspace, std::string("CREATE TRIGGER only_active_") + write + "_" + table + " BEFORE " +
                                      write + " ON " + table +
                                      " WHEN (SELECT status FROM cases WHERE id = NEW.case_id) <> 'active' "
                                      "BEGIN SELECT RAISE(ABORT, 'written into an archived case'); END");
    }
  }
  // Keyed by a label so each unexpected answer names the write that gave it; each round sends all
  // six in the map's key order.
  const std::map<std::string, json> writes = {
      {"event_create", {{"command", "event_create"}, {"args", {{"input", event}}}}},
      {"event_update", {{"command", "event_update"}, {"args", {{"eventId", event_id}, {"input", event}}}}},
      {"task_create", {{"command", "task_create"}, {"args", {{"input", task}}}}},
      {"task_update", {{"command", "task_update"}, {"args", {{"taskId", task_id}, {"input", task}}}}},
      {"work_record_save (new)", {{"command", "work_record_save"}, {"args", {{"input", record}}}}},
      {"work_record_save (update)", {{"command", "work_record_save"}, {"args", {{"input", existing_record}}}}},
  };

  std::vector<std::string> unexpected;
  std::atomic<bool> writing_done{false};
  // Counts two: the writer waits until the archiver's driver has archived the case once, and the
  // archiver waits until the writer's driver is up.
  std::latch started(2);
  std::thread archiver([&] {
    try {
      DriverProcess driver(workspace.root());
      const std::string archive = json{{"command", "case_archive"}, {"args", {{"caseId", case_id}}}}.dump();
      const std::string restore = json{{"command", "case_restore"}, {"args", {{"caseId", case_id}}}}.dump();
      // Archived before the latch, so the first round of writes already meets an archived case.
      driver.request(archive);
      started.arrive_and_wait();
      // Restore then archive, over and over, so the case flips between active and archived while
      // the writes run.
      while (!writing_done) {
        driver.request(restore);
        driver.request(archive);
      }
    } catch (const std::exception&) {
      // If the archiver's driver fails before arriving, this lets the writer pass the latch.
      started.count_down();
    }
  });
  try {
    DriverProcess driver(workspace.root());
    driver.request(R"({"command":"workspace_info"})");
    started.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) {
      for (const auto& [label, request] : writes) {
        const json answer = json::parse(driver.request(request.dump()));
        const bool refused_as_archived = answer.contains("error") && answer["error"]["message"] == kArchivedCase;
        // An ok answer or the archived-case refusal is expected; anything else, such as the
        // trigger's refusal, is kept with its label.
        if (!answer.contains("ok") && !refused_as_archived) unexpected.push_back(label + ": " + answer.dump());
      }
    }
  } catch (const std::exception& error) {
    // A driver failure is kept as one more unexpected entry, so the test still stops the archiver
    // and reports it.
    unexpected.emplace_back(error.what());
  }
  // Set before joining: the archiver's loop checks it after each restore-and-archive pair and
  // would otherwise not end.
  writing_done = true;
  archiver.join();
  EXPECT_EQ(unexpected, std::vector<std::string>{})
      << unexpected.size() << " of " << kRounds * writes.size() << " writes";
}

}  // namespace
}  // namespace qinghe
