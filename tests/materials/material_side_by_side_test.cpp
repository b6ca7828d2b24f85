// Two programs archiving into one workspace at the same time: each call's
// files are its own, so neither ever meets the other's temporaries.

#include <stdexcept>
#include <thread>

#include "material_fixtures.h"
#include "support/driver_process.h"

namespace qinghe {
namespace {

using testing::DriverProcess;
using testing::TestWorkspace;

TEST(MaterialArchive, TwoProcessesArchivingSideBySideNeverFail) {
  constexpr int kArchivesEach = 150;
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  const std::string file = testing::picked_file(workspace, "委托合同.txt", "甲方委托乙方代理诉讼");
  const std::string request =
      nlohmann::json{{"command", "material_archive"}, {"args", {{"input", testing::archive_input(case_id, {file})}}}}
          .dump();

  // Each process answers one call after another; the two run side by side.
  auto archive_repeatedly = [&](std::vector<std::string>& failures) {
    try {
      DriverProcess driver(workspace.root());
      for (int i = 0; i < kArchivesEach; ++i) {
        const std::string answer = driver.request(request);
        if (!nlohmann::json::parse(answer).contains("ok")) failures.push_back(answer);
      }
    } catch (const std::exception& error) {
      failures.emplace_back(error.what());
    }
  };
  std::vector<std::string> first_failures;
  std::vector<std::string> second_failures;
  std::thread second([&] { archive_repeatedly(second_failures); });
  archive_repeatedly(first_failures);
  second.join();

  EXPECT_EQ(first_failures, std::vector<std::string>{});
  EXPECT_EQ(second_failures, std::vector<std::string>{});
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM materials"), 2 * kArchivesEach);
  EXPECT_EQ(testing::attachment_files(workspace).size(), 2u * kArchivesEach);
  EXPECT_EQ(testing::staging_files(workspace), std::vector<std::string>{});
}

}  // namespace
}  // namespace qinghe
