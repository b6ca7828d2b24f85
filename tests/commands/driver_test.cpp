// Black-box: the driver process answers JSON lines through the same handler
// as the window, each in one of its four forms.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/schema.h"
#include "support/driver_process.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

// Starts a driver process on a fresh workspace folder and sends one JSON request line per row.
// Each answer is an object with one key: rejected for missing or undecodable arguments, unhandled
// for a name not in the table, error with a code and message from a command body, or ok with the
// value.
TEST(Driver, AnswersEachLineInItsForm) {
  testing::TempDir dir;
  testing::DriverProcess driver(dir.join("ws"));
  struct Case {
    std::string_view request;
    std::string_view answer;
  };
  // Argument problems are rejected before any body runs. A request without args behaves like an
  // empty args object, as the two case_get rows show. Names are matched exactly, so a capital
  // letter or a trailing space is unhandled.
  const Case cases[] = {
      {R"({"command":"case_get","args":{"caseId":5}})",
       R"({"rejected":"命令 case_get 的参数 caseId 无效：invalid type: integer `5`, expected a string"})"},
      {R"({"command":"case_get","args":{}})", R"({"rejected":"命令 case_get 缺少参数 caseId"})"},
      {R"({"command":"case_get"})", R"({"rejected":"命令 case_get 缺少参数 caseId"})"},
      {R"({"command":"case_update","args":{"input":{}}})", R"({"rejected":"命令 case_update 缺少参数 caseId"})"},
      {R"({"command":"party_save","args":{"input":[]}})",
       R"({"rejected":"命令 party_save 的参数 input 无效：invalid length 1, expected struct PartyInput with 7 elements"})"},
      {R"({"command":"case_list","args":{"filter":[1,2,3,4]}})",
       R"({"rejected":"命令 case_list 的参数 filter 无效：invalid type: integer `1`, expected a string"})"},
      {R"({"command":"case_list","args":{"filter":"x"}})",
       R"({"rejected":"命令 case_list 的参数 filter 无效：invalid type: string \"x\", expected struct CaseFilter"})"},
      {R"({"command":"event_create","args":{"input":{"caseId":"c","eventType":"phone","title":"t","occurredAt":"x","source":1}}})",
       R"({"rejected":"命令 event_create 的参数 input 无效：invalid type: integer `1`, expected a string"})"},
      {R"({"command":"Case_get","args":{"caseId":"x"}})", R"({"unhandled":"Case_get"})"},
      {R"({"command":"case_get ","args":{"caseId":"x"}})", R"({"unhandled":"case_get "})"},
      {R"({"command":"workspace_open","args":{"kind":"x"}})",
       R"({"error":{"code":"validation","message":"未知的工作区目录类型"}})"},
      {R"({"command":"material_preview","args":{"paths":[]}})",
       R"({"error":{"code":"validation","message":"请选择至少一个文件"}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(driver.request(c.request), c.answer) << c.request;

  // workspace_info succeeds and reports the same schema version the program is built with.
  const auto info = nlohmann::json::parse(driver.request(R"({"command":"workspace_info"})"));
  EXPECT_EQ(info["ok"]["schemaVersion"], kSchemaVersion);
  // A line that is not JSON, or one without a command, still gets an answer, and that answer is a
  // rejection.
  EXPECT_TRUE(nlohmann::json::parse(driver.request("not json")).contains("rejected"));
  EXPECT_TRUE(nlohmann::json::parse(driver.request(R"({"args":{}})")).contains("rejected"));
  // The driver has created the workspace folders under the path it was given, down to
  // recovery/staging.
  EXPECT_TRUE(testing::is_directory(dir.join("ws/recovery/staging")));
}

}  // namespace
}  // namespace qinghe
