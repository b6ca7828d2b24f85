// A second connection on the workspace (a second window, the driver beside the
// window, a backup tool) waits for the locks another one holds instead of
// failing at once with "database is locked".

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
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

// The process's state letter from /proc ('Z' once it has ended), or 0 when it
// is gone.
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

// Whether the process is asleep in a sleep call. The driver sleeps nowhere
// but between two tries of a lock that another connection holds (SQLite's
// busy handler, the open's retry pause): seen asleep, it is waiting.
bool asleep_between_tries(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;  // "running" while it runs: not a number
  return in >> number && (number == SYS_nanosleep || number == SYS_clock_nanosleep);
}

TEST(SecondConnection, StartAndCommandWaitWhileAnotherProcessHoldsTheWholeFile) {
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  // Exclusive locking mode keeps every other connection out, readers too,
  // until this one closes: the strongest lock another process can hold.
  std::optional<Connection> holder = workspace.db();
  ASSERT_TRUE(holder->execute("PRAGMA locking_mode = EXCLUSIVE"));
  ASSERT_TRUE(holder->execute("BEGIN EXCLUSIVE"));
  ASSERT_TRUE(holder->execute("UPDATE cases SET summary = '另一个进程写的'"));

  // The driver starts (open, migration, sweep) while the lock is held, and
  // the lock is released only once the driver is seen waiting for it (or has
  // ended without waiting; a minute is the hang guard).
  DriverProcess driver(workspace.root());
  bool waited = false;
  for (const auto guard = std::chrono::steady_clock::now() + 60s;
       !waited && process_state(driver.pid()) != 'Z' && std::chrono::steady_clock::now() < guard;
       std::this_thread::sleep_for(1ms)) {
    waited = asleep_between_tries(driver.pid());
  }
  EXPECT_TRUE(waited) << "the driver never waited for the lock";
  ASSERT_TRUE(holder->execute("COMMIT"));
  holder.reset();

  const auto reply = request(driver, {{"command", "case_get"}, {"args", {{"caseId", case_id}}}});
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
