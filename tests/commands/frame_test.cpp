// The frame every command runs: name, state, arguments in table order, one
// connection, body, close, exactly one answer; the earliest failure wins.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "commands/argument_text.h"
#include "commands/command_table.h"
#include "commands/handle_command.h"
#include "materials/material_fixtures.h"
#include "support/command_harness.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::TestWorkspace;

// Makes the database unopenable: a folder where workspace.db should be.
void break_database(const TestWorkspace& workspace) {
  // workspace.db and its -wal and -shm companion files are removed first, so no file remains under
  // the database's names. A directory then takes workspace.db's place, and opening the database
  // fails.
  std::filesystem::remove(workspace.root() + "/workspace.db");
  std::filesystem::remove(workspace.root() + "/workspace.db-wal");
  std::filesystem::remove(workspace.root() + "/workspace.db-shm");
  std::filesystem::create_directory(workspace.root() + "/workspace.db");
}

// The table holds 32 commands, and lookup is exact. Case differences, a trailing space, a prefix,
// an extension and the empty name are all left unhandled.
TEST(CommandFrame, ThirtyTwoNamesMatchedExactly) {
  EXPECT_EQ(all_commands().size(), 32u);
  TestWorkspace workspace;
  for (const std::string_view name : {"Case_get", "case_get ", "case", "", "case_getx", "CASE_LIST"}) {
    const auto result = workspace.call_text(name, R"({"caseId":"x"})");
    EXPECT_FALSE(result.handled) << name;
  }
}

// material_preview needs nothing and workspace_open needs only the workspace state. Every other
// command needs a database connection.
TEST(CommandFrame, WhatEachCommandNeedsFollowsFromItsBody) {
  for (const CommandSpec& command : all_commands()) {
    const Needs expected = command.name == "material_preview" ? Needs::Nothing
                           : command.name == "workspace_open" ? Needs::WorkspaceState
                                                              : Needs::Database;
    EXPECT_EQ(command.needs, expected) << command.name;
  }
}

// The rows fix the order of checks. A missing or undecodable argument is rejected before the
// connection is opened, so the broken database answers only once every argument decodes. A body's
// own validation, such as an unknown status, comes after the connection. Non-object arguments are
// rejected as unreadable, naming the first argument.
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
  // Rejections are compared by their full text and errors by their code alone.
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
  // The database error's message begins with the prefix for a failed database operation.
  EXPECT_TRUE(workspace.call_text("case_get", R"({"caseId":""})").error_message().starts_with("数据库操作失败："));
}

// With no state pointer, case_get is rejected for the missing state rather than for its missing
// caseId, so the state check comes before arguments are read. material_preview needs neither state
// nor database, so it reaches its body, which errors on the empty path list.
TEST(CommandFrame, MissingStateBeatsEverythingButMaterialPreview) {
  const std::optional<Answer> case_get = handle_command("case_get", "{}", nullptr);
  ASSERT_TRUE(case_get.has_value());
  EXPECT_EQ(case_get->kind, Answer::Kind::Rejected);
  EXPECT_EQ(case_get->text, "命令 case_get 无法取得工作区状态");
  const std::optional<Answer> preview = handle_command("material_preview", R"({"paths":[]})", nullptr);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->kind, Answer::Kind::Error);
}

// Text that is not JSON is rejected with a reading error that names the first argument, caseId. A
// command without arguments never parses the payload, so workspace_info succeeds on the same text.
TEST(CommandFrame, UnreadablePayloadsAreRejectedPlainly) {
  TestWorkspace workspace;
  const auto not_json = workspace.call_text("case_get", "{caseId:");
  EXPECT_EQ(not_json.answer.kind, Answer::Kind::Rejected);
  EXPECT_TRUE(not_json.answer.text.starts_with("命令 case_get 的参数 caseId 无法读取：参数不是合法的 JSON"));
  // Commands without arguments never look at the payload.
  EXPECT_TRUE(workspace.call_text("workspace_info", "{caseId:").ok());
  // The whole text is read: a NUL byte does not end it early.
  using namespace std::string_literals;
  // A raw NUL byte after the object, at its very end, or inside a string value is rejected with a
  // message naming NUL. The third text replaces the six-character escape at offset 12 with a real
  // NUL byte.
  for (const std::string& text : {R"({"caseId":"x"})"s + '\0' + "garbage", R"({"caseId":"x"})"s + '\0',
                                  R"({"caseId":"x\u0000"})"s.replace(12, 6, 1, '\0')}) {
    const auto trailing = workspace.call_text("case_get", text);
    EXPECT_EQ(trailing.answer.kind, Answer::Kind::Rejected);
    EXPECT_NE(trailing.answer.text.find("NUL"), std::string::npos) << trailing.answer.text;
  }
  // 100,000 nested arrays are rejected with a nesting message instead of being decoded.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const auto too_deep = workspace.call_text("case_list", R"({"filter":)" + deep + "}");
  EXPECT_EQ(too_deep.answer.kind, Answer::Kind::Rejected);
  EXPECT_NE(too_deep.answer.text.find("嵌套"), std::string::npos);
}

// parse_argument_text reports the NUL by its 1-based byte position, so "123" followed by NUL names
// the fourth byte.
TEST(ArgumentText, IsReadToItsEnd) {
  // JSONTestSuite's n_multidigit_number_then_00: "123" followed by a NUL byte.
  const auto number_then_nul = parse_argument_text(std::string("123\0", 4));
  ASSERT_FALSE(number_then_nul.has_value());
  EXPECT_EQ(number_then_nul.error(), "JSON 文本的第 4 个字节是 NUL 字符");
  // A NUL written as an escape is ordinary text.
  EXPECT_EQ(parse_argument_text(R"({"a":"\u0000"})").value()["a"], std::string(1, '\0'));
}

// Every command on its smallest valid arguments, on records made for it, so
// that each body runs and answers a value: an internal error, or any other,
// fails the row. (An empty argument object would only show decoding refuse
// all but the commands without arguments.)
TEST(CommandFrame, EveryBodyRunsOnItsSmallestValidArgumentsAndAnswersAValue) {
  // Setup creates a case, an event and a picked file. Commands then add a party, a task, an
  // ai_candidate task, an archived material and a saved report, so each row below has an id to act
  // on.
  TestWorkspace workspace;
  testing::StubOpener opener;  // workspace_open, material_open and material_reveal start it
  const std::string case_id = testing::add_case(workspace);
  const std::string event_id = testing::add_event(workspace, case_id);
  const std::string picked = testing::picked_file(workspace, "借条.pdf", "借款人：李四");
  const json event = {{"caseId", case_id},
                      {"eventType", "phone"},
                      {"title", "电话沟通"},
                      {"occurredAt", "2024-03-05T01:30:00Z"}};
  const json task = {{"caseId", case_id}, {"kind", "todo"}, {"title", "提交证据"}, {"dueAt", "2024-05-01T01:00:00Z"}};
  const json report = {{"caseId", case_id},
                       {"kind", "work_log"},
                       {"title", "办案日志"},
                       {"periodStart", "2024-02-29T16:00:00.000Z"},
                       {"periodEnd", "2024-03-31T15:59:59.999Z"},
                       {"body", "# 办案日志"}};
  const json party_id =
      workspace.ok("party_save", {{"input", {{"caseId", case_id}, {"name", "张三"}, {"role", "client"}}}})["id"];
  const json task_id = workspace.ok("task_create", {{"input", task}})["id"];
  // A second task with source ai_candidate supplies the id that the task_confirm row confirms.
  json candidate = task;
  candidate["source"] = "ai_candidate";
  const json candidate_id = workspace.ok("task_create", {{"input", candidate}})["id"];
  // material_archive answers an array of records, and the first record's id is kept.
  const json material_id =
      workspace.ok("material_archive", {{"input", {{"caseId", case_id}, {"paths", {picked}}}}})[0]["id"];
  const json deliverable_id = workspace.ok("report_save", {{"input", report}})["id"];

  struct Row {
    std::string_view command;
    json arguments;
  };
  // Rows run in order against one workspace, so later rows see the effects of earlier ones. For
  // example, case_restore follows case_archive on the same case, and material_archive archives the
  // picked file again after setup already did.
  const Row rows[] = {
      {"workspace_info", json::object()},
      {"workspace_open", {{"kind", "exports"}}},
      {"case_list", {{"filter", json::object()}}},
      {"case_get", {{"caseId", case_id}}},
      {"case_create", {{"input", {{"title", "新的案件"}}}}},
      {"case_update", {{"caseId", case_id}, {"input", {{"title", "改名的案件"}}}}},
      {"case_archive", {{"caseId", case_id}}},
      {"case_restore", {{"caseId", case_id}}},
      {"party_save", {{"input", {{"caseId", case_id}, {"name", "李四"}, {"role", "opponent"}}}}},
      {"party_delete", {{"partyId", party_id}}},
      {"event_list", {{"filter", json::object()}}},
      {"event_create", {{"input", event}}},
      {"event_update", {{"eventId", event_id}, {"input", event}}},
      {"work_record_list", {{"caseId", case_id}}},
      {"work_record_save", {{"input", {{"caseId", case_id}, {"title", "阅卷"}, {"body", "阅卷完毕"}}}}},
      {"task_list", {{"filter", json::object()}}},
      {"task_create", {{"input", task}}},
      {"task_update", {{"taskId", task_id}, {"input", task}}},
      {"task_set_status", {{"taskId", task_id}, {"status", "done"}}},
      {"task_confirm", {{"taskId", candidate_id}}},
      {"material_preview", {{"paths", {picked}}}},
      {"material_archive", {{"input", {{"caseId", case_id}, {"paths", {picked}}}}}},
      {"material_list", {{"filter", json::object()}}},
      {"material_check", json::object()},
      {"material_relocate", {{"materialId", material_id}, {"newPath", picked}}},
      {"material_open", {{"materialId", material_id}}},
      {"material_reveal", {{"materialId", material_id}}},
      {"report_preview",
       {{"input",
         {{"caseId", case_id}, {"kind", "work_log"}, {"from", report["periodStart"]}, {"to", report["periodEnd"]}}}}},
      {"report_save", {{"input", report}}},
      {"report_list", {{"caseId", case_id}}},
      {"report_get", {{"deliverableId", deliverable_id}}},
      {"report_export", {{"deliverableId", deliverable_id}, {"format", "markdown"}}},
  };
  // Comparing the set of commands covered by the rows with the table's names checks that every
  // command has a row and that no row names a command outside the table.
  std::set<std::string_view> covered;
  for (const Row& row : rows) {
    covered.insert(row.command);
    // Each row is sent as a JSON value. An answer of any kind but Value, including Error, fails
    // the row.
    const auto result = workspace.call(row.command, row.arguments);
    ASSERT_TRUE(result.handled) << row.command;
    EXPECT_EQ(result.answer.kind, Answer::Kind::Value) << row.command << " -> " << result.answer.text;
  }
  std::set<std::string_view> commands;
  for (const CommandSpec& command : all_commands()) commands.insert(command.name);
  EXPECT_EQ(covered, commands) << "a command without its row";
}

}  // namespace
}  // namespace qinghe
