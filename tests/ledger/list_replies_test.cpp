// The list commands write each row straight from its statement, while the
// single-record replies write an owned record: both roads must give the same
// bytes, and a column of the wrong storage type still fails the whole list.

#include <gtest/gtest.h>

#include <string>

#include "ledger/ledger_test_support.h"
#include "support/command_harness.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::run_sql;
using testing::TestWorkspace;

// Quotes, a backslash, control characters, CJK and a character outside the
// basic plane: every road through the string escaper.
const std::string kOddText = "第一行\n\"引\\号\"\t\u0001\u001f 😀 末尾";

void add_material(const TestWorkspace& workspace, const std::string& id, const std::string& case_id,
                  const std::string& event_id, const std::string& name, const std::string& archived_at) {
  run_sql(workspace,
          "INSERT INTO materials (id, case_id, event_id, original_name, stored_path, size_bytes, sha256, "
          "status, archived_at) VALUES ('" +
              id + "', '" + case_id + "', '" + event_id + "', '" + name + "', 'attachments/" + id +
              "', 1, 'ab', 'archived', '" + archived_at + "')");
}

struct ListedCase {
  std::string case_id;
  std::string event_reply;        // event_update's reply, with the event's two materials
  std::string older_event_reply;  // event_create's reply for an earlier event without materials
  std::string record_reply;       // work_record_save's reply
  std::string task_reply;         // task_create's reply
};

// One case with two events (the later one with two materials), a work record
// and a task, every free text holding kOddText; the replies of the writes, as text.
ListedCase listed_case(const TestWorkspace& workspace) {
  ListedCase listed;
  listed.case_id = add_case(workspace, "甲 \"引号\" \\ 乙");
  listed.older_event_reply = workspace
                                 .call("event_create", {{"input",
                                                         {{"caseId", listed.case_id},
                                                          {"eventType", "phone"},
                                                          {"title", "电话"},
                                                          {"occurredAt", "2024-03-01T09:30:00+08:00"}}}})
                                 .answer.text;
  const json event_input = {{"caseId", listed.case_id},   {"eventType", "meeting"},
                            {"title", "会见 \"委托人\""}, {"summary", kOddText},
                            {"participants", kOddText},   {"occurredAt", "2024-03-05T09:30:00+08:00"}};
  const std::string event_id = workspace.ok("event_create", {{"input", event_input}})["id"];
  add_material(workspace, "m2", listed.case_id, event_id, "证据\"二\".pdf", "2024-03-06T00:00:00.000Z");
  add_material(workspace, "m1", listed.case_id, event_id, "起诉状.pdf", "2024-03-05T00:00:00.000Z");
  listed.event_reply = workspace.call("event_update", {{"eventId", event_id}, {"input", event_input}}).answer.text;
  listed.record_reply = workspace
                            .call("work_record_save", {{"input",
                                                        {{"caseId", listed.case_id},
                                                         {"eventId", event_id},
                                                         {"title", "阅卷笔记"},
                                                         {"body", kOddText},
                                                         {"status", "draft"}}}})
                            .answer.text;
  listed.task_reply = workspace
                          .call("task_create", {{"input",
                                                 {{"caseId", listed.case_id},
                                                  {"kind", "deadline"},
                                                  {"title", "提交证据"},
                                                  {"dueAt", "2024-04-01T09:00:00+08:00"},
                                                  {"note", kOddText},
                                                  {"sourceEventId", event_id}}}})
                          .answer.text;
  return listed;
}

TEST(ListReplies, EachRowIsWrittenAsItsOwnReplyWritesIt) {
  TestWorkspace workspace;
  const ListedCase listed = listed_case(workspace);
  ASSERT_EQ(json::parse(listed.event_reply)["materials"].size(), 2u) << listed.event_reply;

  const std::string events = "[" + listed.event_reply + "," + listed.older_event_reply + "]";
  EXPECT_EQ(workspace.call("event_list", {{"filter", {{"caseId", listed.case_id}}}}).answer.text, events);
  EXPECT_EQ(workspace.call("event_list", {{"filter", json::object()}}).answer.text, events);
  EXPECT_EQ(workspace.call("work_record_list", {{"caseId", listed.case_id}}).answer.text,
            "[" + listed.record_reply + "]");
  EXPECT_EQ(workspace.call("task_list", {{"filter", {{"caseId", listed.case_id}}}}).answer.text,
            "[" + listed.task_reply + "]");
}

// A text column holding a blob, in a row of each list (an event's material for
// event_list, a column that may be NULL for the work records and the tasks).
TEST(ListReplies, AColumnOfAnotherStorageTypeFailsTheList) {
  struct Case {
    const char* command;
    const char* arguments;  // CASE stands for the case's id
    const char* corruption;
    const char* column;
  };
  const Case cases[] = {
      {"case_list", R"({"filter":{}})", "UPDATE cases SET summary = X'41'", "summary"},
      {"event_list", R"({"filter":{"caseId":"CASE"}})", "UPDATE case_events SET participants = X'41'", "participants"},
      {"event_list", R"({"filter":{"caseId":"CASE"}})", "UPDATE materials SET original_name = X'41' WHERE id = 'm1'",
       "original_name"},
      {"work_record_list", R"({"caseId":"CASE"})", "UPDATE work_records SET confirmed_at = X'41'", "confirmed_at"},
      {"task_list", R"({"filter":{"caseId":"CASE"}})", "UPDATE task_deadlines SET reminder_at = X'41'", "reminder_at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corruption);
    TestWorkspace workspace;
    const ListedCase listed = listed_case(workspace);
    run_sql(workspace, c.corruption);
    std::string arguments = c.arguments;
    if (const auto at = arguments.find("CASE"); at != std::string::npos) arguments.replace(at, 4, listed.case_id);
    const auto reply = workspace.call_text(c.command, arguments);
    EXPECT_EQ(reply.error_code(), "db") << reply.answer.text;
    EXPECT_NE(reply.error_message().find(c.column), std::string::npos) << reply.error_message();
  }
}

}  // namespace
}  // namespace qinghe
