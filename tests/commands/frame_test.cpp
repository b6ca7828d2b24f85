// The frame every command runs: name, state, arguments in table order, one
// connection, body, close, exactly one answer; the earliest failure wins.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "commands/argument_text.h"
#include "commands/command_table.h"
#include "commands/handle_command.h"
#include "support/command_harness.h"

namespace qinghe {
namespace {

using testing::TestWorkspace;

// Makes the database unopenable: a folder where workspace.db should be.
void break_database(const TestWorkspace& workspace) {
  std::filesystem::remove(workspace.root() + "/workspace.db");
  std::filesystem::remove(workspace.root() + "/workspace.db-wal");
  std::filesystem::remove(workspace.root() + "/workspace.db-shm");
  std::filesystem::create_directory(workspace.root() + "/workspace.db");
}

TEST(CommandFrame, ThirtyTwoNamesMatchedExactly) {
  EXPECT_EQ(all_commands().size(), 32u);
  TestWorkspace workspace;
  for (const std::string_view name : {"Case_get", "case_get ", "case", "", "case_getx", "CASE_LIST"}) {
    const auto result = workspace.call_text(name, R"({"caseId":"x"})");
    EXPECT_FALSE(result.handled) << name;
  }
}

TEST(CommandFrame, WhatEachCommandNeedsFollowsFromItsBody) {
  for (const CommandSpec& command : all_commands()) {
    const Needs expected = command.name == "material_preview" ? Needs::Nothing
                           : command.name == "workspace_open" ? Needs::WorkspaceState
                                                              : Needs::Database;
    EXPECT_EQ(command.needs, expected) << command.name;
  }
}

TEST(CommandFrame, WhichFailureWins) {
  TestWorkspace workspace;
  break_database(workspace);
  struct Case {
    std::string_view command;
    std::string_view arguments;
    Answer::Kind kind;
    std::string_view text;  // rejection text, or error code
  };
  const Case cases[] = {
      {"case_get", "{}", Answer::Kind::Rejected, "命令 case_get 缺少参数 caseId"},
      {"case_get", R"({"caseId":null})", Answer::Kind::Rejected,
       "命令 case_get 的参数 caseId 无效：invalid type: null, expected a string"},
      {"case_update", "{}", Answer::Kind::Rejected, "命令 case_update 缺少参数 caseId"},
      {"case_update", R"({"caseId":"x","input":{}})", Answer::Kind::Rejected,
       "命令 case_update 的参数 input 无效：missing field `title`"},
      {"task_set_status", R"({"taskId":1,"status":2})", Answer::Kind::Rejected,
       "命令 task_set_status 的参数 taskId 无效：invalid type: integer `1`, expected a string"},
      {"case_get", "[1]", Answer::Kind::Rejected, "命令 case_get 的参数 caseId 无法读取：参数不是 JSON 对象"},
      // Arguments decode, so the unopenable database is what answers; the
      // body's own checks (status, kind) come after it.
      {"case_get", R"({"caseId":""})", Answer::Kind::Error, "db"},
      {"task_set_status", R"({"taskId":"t","status":"nonsense"})", Answer::Kind::Error, "db"},
      {"workspace_info", "null", Answer::Kind::Error, "db"},
      // No connection: the body's own answer.
      {"workspace_open", R"({"kind":"Exports"})", Answer::Kind::Error, "validation"},
      {"material_preview", R"({"paths":"x"})", Answer::Kind::Rejected,
       "命令 material_preview 的参数 paths 无效：invalid type: string \"x\", expected a sequence"},
  };
  for (const auto& c : cases) {
    const auto result = workspace.call_text(c.command, c.arguments);
    ASSERT_TRUE(result.handled) << c.command;
    EXPECT_EQ(result.answer.kind, c.kind) << c.command << " " << c.arguments << " -> " << result.answer.text;
    if (c.kind == Answer::Kind::Rejected) {
      EXPECT_EQ(result.answer.text, c.text) << c.command;
    } else {
      EXPECT_EQ(result.error_code(), c.text) << c.command << " -> " << result.answer.text;
    }
  }
  EXPECT_TRUE(workspace.call_text("case_get", R"({"caseId":""})").error_message().starts_with("数据库操作失败："));
}

TEST(CommandFrame, MissingStateBeatsEverythingButMaterialPreview) {
  const std::optional<Answer> case_get = handle_command("case_get", "{}", nullptr);
  ASSERT_TRUE(case_get.has_value());
  EXPECT_EQ(case_get->kind, Answer::Kind::Rejected);
  EXPECT_EQ(case_get->text, "命令 case_get 无法取得工作区状态");
  const std::optional<Answer> preview = handle_command("material_preview", R"({"paths":[]})", nullptr);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->kind, Answer::Kind::Error);
}

TEST(CommandFrame, UnreadablePayloadsAreRejectedPlainly) {
  TestWorkspace workspace;
  const auto not_json = workspace.call_text("case_get", "{caseId:");
  EXPECT_EQ(not_json.answer.kind, Answer::Kind::Rejected);
  EXPECT_TRUE(not_json.answer.text.starts_with("命令 case_get 的参数 caseId 无法读取：参数不是合法的 JSON"));
  // Commands without arguments never look at the payload.
  EXPECT_TRUE(workspace.call_text("workspace_info", "{caseId:").ok());
  // The whole text is read: a NUL byte does not end it early.
  using namespace std::string_literals;
  for (const std::string& text : {R"({"caseId":"x"})"s + '\0' + "garbage", R"({"caseId":"x"})"s + '\0',
                                  R"({"caseId":"x\u0000"})"s.replace(12, 6, 1, '\0')}) {
    const auto trailing = workspace.call_text("case_get", text);
    EXPECT_EQ(trailing.answer.kind, Answer::Kind::Rejected);
    EXPECT_NE(trailing.answer.text.find("NUL"), std::string::npos) << trailing.answer.text;
  }
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const auto too_deep = workspace.call_text("case_list", R"({"filter":)" + deep + "}");
  EXPECT_EQ(too_deep.answer.kind, Answer::Kind::Rejected);
  EXPECT_NE(too_deep.answer.text.find("嵌套"), std::string::npos);
}

TEST(ArgumentText, IsReadToItsEnd) {
  // JSONTestSuite's n_multidigit_number_then_00: "123" followed by a NUL byte.
  const auto number_then_nul = parse_argument_text(std::string("123\0", 4));
  ASSERT_FALSE(number_then_nul.has_value());
  EXPECT_EQ(number_then_nul.error(), "JSON 文本的第 4 个字节是 NUL 字符");
  // A NUL written as an escape is ordinary text.
  EXPECT_EQ(parse_argument_text(R"({"a":"\u0000"})").value()["a"], std::string(1, '\0'));
}

TEST(CommandFrame, EveryCommandAnswersWithoutAnInternalError) {
  TestWorkspace workspace;
  for (const auto& command : all_commands()) {
    if (command.name.starts_with("workspace_")) continue;
    // Any argument shape that decodes for the command is enough here; those
    // that do not decode are refused before the body, as they must be.
    const auto result = workspace.call_text(command.name, "{}");
    ASSERT_TRUE(result.handled) << command.name;
    if (result.answer.kind == Answer::Kind::Error) {
      EXPECT_NE(result.error_code(), "internal") << command.name;
    }
  }
}

}  // namespace
}  // namespace qinghe
