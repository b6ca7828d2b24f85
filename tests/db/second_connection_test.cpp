// A second connection on the workspace (a second window, the driver beside the
// window, a backup tool) waits for the locks another one holds instead of
// failing at once with "database is locked".

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"
#include "support/driver_process.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using namespace std::chrono_literals;
using testing::DriverProcess;
using testing::TestWorkspace;

nlohmann::json request(DriverProcess& driver, const nlohmann::json& line) {
  return nlohmann::json::parse(driver.request(line.dump()));
}

TEST(SecondConnection, StartAndCommandWaitWhileAnotherProcessHoldsTheWholeFile) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  // Exclusive locking mode keeps every other connection out, readers too,
  // until this one closes: the strongest lock another process can hold.
  Connection holder = workspace.db();
  ASSERT_TRUE(holder.execute("PRAGMA locking_mode = EXCLUSIVE"));
  ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE"));
  ASSERT_TRUE(holder.execute("UPDATE cases SET summary = '另一个进程写的'"));
  std::thread release([&] {
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(holder.execute("COMMIT"));
    Connection closing = std::move(holder);
  });

  // The driver starts (open, migration, sweep) and answers while the lock is held.
  DriverProcess driver(workspace.root());
  const auto reply = request(driver, {{"command", "case_get"}, {"args", {{"caseId", case_id}}}});
  release.join();
  ASSERT_TRUE(reply.contains("ok")) << reply;
  EXPECT_EQ(reply["ok"]["summary"], "另一个进程写的");
}

TEST(SecondConnection, TwoDriversRunningMixedCommandsNeverFindTheDatabaseLocked) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  const nlohmann::json commands[] = {
      {{"command", "case_create"}, {"args", {{"input", {{"title", "并发写入的案件"}}}}}},
      {{"command", "case_list"}, {"args", {{"filter", nlohmann::json::object()}}}},
      {{"command", "event_create"},
       {"args",
        {{"input",
          {{"caseId", case_id}, {"eventType", "phone"}, {"title", "电话"}, {"occurredAt", "2024-03-05T01:30:00Z"}}}}}},
      {{"command", "workspace_info"}},
      {{"command", "case_get"}, {"args", {{"caseId", case_id}}}},
  };
  constexpr int kRounds = 30;
  std::vector<nlohmann::json> failures[2];
  auto run = [&](int which) {
    // Started together, so their starts meet the other's commands as well.
    DriverProcess driver(workspace.root());
    for (int round = 0; round < kRounds; ++round) {
      for (const auto& command : commands) {
        const auto reply = request(driver, command);
        if (!reply.contains("ok")) failures[which].push_back(reply);
      }
    }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], std::vector<nlohmann::json>{});
  EXPECT_EQ(failures[1], std::vector<nlohmann::json>{});
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_events"), 2 * kRounds);
}

}  // namespace
}  // namespace qinghe
