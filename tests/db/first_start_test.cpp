// Several processes starting at once on a folder that holds no workspace yet
// (two windows opened together, the driver beside the window): each makes the
// folders and the database, and the schema must be made exactly once.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/schema.h"
#include "support/driver_process.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

using testing::DriverProcess;
using testing::TempDir;

TEST(FirstStart, ProcessesStartingTogetherOnANewFolderAllAnswer) {
  constexpr int kRounds = 25;
  constexpr int kProcesses = 6;
  // A driver that failed its start has closed its input: asking it must throw, not end the test by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> failures;
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const std::string root = dir.join("workspace");
    // Started before any is asked, so their start-ups overlap.
    std::vector<std::unique_ptr<DriverProcess>> drivers;
    for (int i = 0; i < kProcesses; ++i) drivers.push_back(std::make_unique<DriverProcess>(root));
    for (auto& driver : drivers) {
      std::string answer;
      try {
        answer = driver->request(R"({"command": "workspace_info"})");
      } catch (const std::exception& error) {
        answer = error.what();
      }
      const auto reply = nlohmann::json::parse(answer, nullptr, false);
      if (reply.is_discarded() || !reply.contains("ok") || reply["ok"]["schemaVersion"] != kSchemaVersion)
        failures.push_back("round " + std::to_string(round) + ": " + answer);
    }
  }
  EXPECT_EQ(failures, std::vector<std::string>{}) << failures.size() << " of " << kRounds * kProcesses << " failed";
}

}  // namespace
}  // namespace qinghe
