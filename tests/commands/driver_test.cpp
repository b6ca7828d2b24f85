// Black-box: the driver process answers JSON lines through the same handler.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/driver_process.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

TEST(Driver, AnswersEachLineInItsForm) {
  testing::TempDir dir;
  testing::DriverProcess driver(dir.join("ws"));
  const auto info = nlohmann::json::parse(driver.request(R"({"command":"workspace_info"})"));
  EXPECT_EQ(info["ok"]["schemaVersion"], 1);
  EXPECT_EQ(driver.request(R"({"command":"case_get","args":{"caseId":5}})"),
            R"({"rejected":"命令 case_get 的参数 caseId 无效：invalid type: integer `5`, expected a string"})");
  EXPECT_EQ(driver.request(R"({"command":"nope","args":{}})"), R"({"unhandled":"nope"})");
  EXPECT_EQ(driver.request(R"({"command":"workspace_open","args":{"kind":"x"}})"),
            R"({"error":{"code":"validation","message":"未知的工作区目录类型"}})");
  EXPECT_TRUE(nlohmann::json::parse(driver.request("not json")).contains("rejected"));
  EXPECT_TRUE(testing::is_directory(dir.join("ws/recovery/staging")));
}

}  // namespace
}  // namespace qinghe
