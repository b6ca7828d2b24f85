// Work records through work_record_save and work_record_list: defaults,
// versions, confirmedAt, the order of checks and the linked event.

#include <gtest/gtest.h>

#include "ledger/ledger_test_support.h"
#include "support/command_harness.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::add_event;
using testing::ids_of;
using testing::key_order;
using testing::run_sql;
using testing::TestWorkspace;
using testing::with;

// A minimal valid input with no id, so each save of it creates a new record; tests add or replace
// keys with `with`.
json record_input(const std::string& case_id) {
  return {{"caseId", case_id}, {"title", "阅卷笔记"}, {"body", "核对合同附件的签字页。"}};
}

TEST(WorkRecordSave, FirstSaveTakesTheDefaults) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const auto reply =
      workspace.call("work_record_save",
                     {{"input",
                       {{"caseId", case_id}, {"title", " 阅卷笔记\u3000"}, {"body", "\u3000 第一段\n\n第二段 \n"}}}});
  ASSERT_TRUE(reply.ok()) << reply.answer.text;
  // Key order is checked on the raw answer text, because comparing parsed json objects does not
  // look at order.
  EXPECT_EQ(key_order(reply.answer.text),
            (std::vector<std::string>{"id", "caseId", "eventId", "title", "body", "visibility", "status", "version",
                                      "createdAt", "updatedAt", "confirmedAt"}));
  const json record = reply.json();
  EXPECT_EQ(record["caseId"], case_id);
  EXPECT_EQ(record["eventId"], nullptr);
  EXPECT_EQ(record["title"], "阅卷笔记");
  EXPECT_EQ(record["body"], "第一段\n\n第二段");
  // With no visibility or status given, a record is internal and confirmed.
  EXPECT_EQ(record["visibility"], "internal");
  EXPECT_EQ(record["status"], "confirmed");
  EXPECT_EQ(record["version"], 1);
  EXPECT_EQ(record["updatedAt"], record["createdAt"]);
  // A confirmed first save stamps confirmedAt with the creation instant, the same value as
  // createdAt and updatedAt.
  EXPECT_EQ(record["confirmedAt"], record["createdAt"]);

  // A body of only whitespace trims to an empty string and is accepted, unlike an empty title,
  // which is refused further down.
  const json blank_body =
      workspace.ok("work_record_save", {{"input", with(record_input(case_id), "body", " \u3000\n")}});
  EXPECT_EQ(blank_body["body"], "");
  const json draft = workspace.ok("work_record_save", {{"input", with(record_input(case_id), "status", "draft")}});
  EXPECT_EQ(draft["confirmedAt"], nullptr);
  // A null id and an empty id both count as no id: each save creates a new record at version 1.
  for (const json& id : {json(nullptr), json("")}) {
    const json fresh = workspace.ok("work_record_save", {{"input", with(record_input(case_id), "id", id)}});
    EXPECT_EQ(fresh["version"], 1);
  }
  // The count is five: the first record, the blank body, the draft and the two fresh ones.
  EXPECT_EQ(workspace.count("SELECT COUNT(DISTINCT id) FROM work_records"), 5);
}

TEST(WorkRecordSave, EverySaveRaisesTheVersionAndConfirmedAtFollowsTheLatest) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const json first = workspace.ok("work_record_save", {{"input", record_input(case_id)}});
  const std::string id = first["id"];
  struct Step {
    std::string status;
    std::string visibility;
  };
  // Two drafts in a row show that even a draft save raises the version. The last two steps are
  // both confirmed, differing only in visibility, so confirmedAt must follow a save of an already
  // confirmed record.
  const Step steps[] = {{"draft", "client"}, {"draft", "client"}, {"confirmed", "internal"}, {"confirmed", "client"}};
  std::int64_t version = 1;
  for (const auto& step : steps) {
    // All timestamps are first pushed back to a fixed past instant, so each save must visibly
    // write a new updatedAt, and a stale confirmedAt cannot pass as current.
    run_sql(workspace,
            "UPDATE work_records SET updated_at = '2020-01-01T00:00:00.000Z', confirmed_at = "
            "'2020-01-01T00:00:00.000Z'");
    const json saved = workspace.ok("work_record_save",
                                    {{"input", with(with(with(record_input(case_id), "id", id), "status", step.status),
                                                    "visibility", step.visibility)}});
    EXPECT_EQ(saved["id"], id);
    EXPECT_EQ(saved["version"], ++version);
    EXPECT_EQ(saved["status"], step.status);
    EXPECT_EQ(saved["visibility"], step.visibility);
    EXPECT_EQ(saved["createdAt"], first["createdAt"]);
    EXPECT_NE(saved["updatedAt"], "2020-01-01T00:00:00.000Z");
    // confirmedAt is this save's own updatedAt whenever the status is confirmed, not the first
    // confirmation time; any draft save clears it to null.
    EXPECT_EQ(saved["confirmedAt"], step.status == "confirmed" ? saved["updatedAt"] : json(nullptr)) << version;
  }
  // Saving with an id updates the row in place; versions 2 to 5 all belong to one row.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM work_records"), 1);
}

TEST(WorkRecordSave, LinksOnlyAnEventOfTheSameCase) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string other = add_case(workspace, "另一案件");
  const std::string event_id = add_event(workspace, case_id);
  const std::string foreign_event = add_event(workspace, other);

  const json linked = workspace.ok("work_record_save", {{"input", with(record_input(case_id), "eventId", event_id)}});
  EXPECT_EQ(linked["eventId"], event_id);
  // An update without eventId removes the link; an empty eventId is no link either.
  const json unlinked = workspace.ok("work_record_save", {{"input", with(record_input(case_id), "id", linked["id"])}});
  EXPECT_EQ(unlinked["eventId"], nullptr);
  const json relinked =
      workspace.ok("work_record_save",
                   {{"input", with(with(record_input(case_id), "id", linked["id"]), "eventId", event_id)}});
  EXPECT_EQ(relinked["eventId"], event_id);
  const json empty = workspace.ok("work_record_save",
                                  {{"input", with(with(record_input(case_id), "id", linked["id"]), "eventId", "")}});
  EXPECT_EQ(empty["eventId"], nullptr);
  EXPECT_EQ(workspace.ok("work_record_save", {{"input", with(record_input(case_id), "eventId", "")}})["eventId"],
            nullptr);

  // An event of another case is a validation error, while an unknown event id is not_found.
  EXPECT_EQ(workspace.error("work_record_save", {{"input", with(record_input(case_id), "eventId", foreign_event)}}),
            json({{"code", "validation"}, {"message", "关联事件不属于当前案卷"}}));
  EXPECT_EQ(workspace.error("work_record_save", {{"input", with(record_input(case_id), "eventId", "nope")}}),
            json({{"code", "not_found"}, {"message", "办案事件不存在：nope"}}));
}

TEST(WorkRecordSave, ChecksRunInOrderAndWriteNothing) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string other = add_case(workspace, "另一案件");
  const std::string archived = add_case(workspace, "归档案件", "archived");
  const std::string foreign_event = add_event(workspace, other);
  const std::string record_id = workspace.ok("work_record_save", {{"input", record_input(case_id)}})["id"];
  // This input breaks several checks at once; each case repairs one more field, so each error
  // shows the next check in order: case exists, case not archived, visibility, status, title,
  // event, record exists, record stays in its case.
  const json bad = with(with(with(with(record_input(case_id), "visibility", "Client"), "status", "final"), "title", ""),
                        "eventId", foreign_event);
  struct Case {
    json input;
    json error;
  };
  const Case cases[] = {
      {with(bad, "caseId", "nope"), {{"code", "not_found"}, {"message", "案件不存在：nope"}}},
      {with(bad, "caseId", archived), {{"code", "conflict"}, {"message", "案卷已归档，不能新增记录；请先恢复案卷"}}},
      {bad, {{"code", "validation"}, {"message", "记录可见范围不在允许范围内：Client"}}},
      {with(bad, "visibility", " client"),
       {{"code", "validation"}, {"message", "记录可见范围不在允许范围内： client"}}},
      {with(bad, "visibility", "client"), {{"code", "validation"}, {"message", "记录状态不在允许范围内：final"}}},
      {with(with(bad, "visibility", "client"), "status", "draft"),
       {{"code", "validation"}, {"message", "记录标题不能为空"}}},
      // A foreign event is reported before a foreign or unknown record.
      {with(with(with(with(bad, "visibility", "client"), "status", "draft"), "title", "T"), "id", "nope"),
       {{"code", "validation"}, {"message", "关联事件不属于当前案卷"}}},
      {with(record_input(case_id), "id", "nope"), {{"code", "not_found"}, {"message", "律师工作记录不存在：nope"}}},
      {with(record_input(other), "id", record_id),
       {{"code", "validation"}, {"message", "不能把工作记录移动到其他案卷"}}},
      {with(record_input(archived), "id", record_id),
       {{"code", "conflict"}, {"message", "案卷已归档，不能新增记录；请先恢复案卷"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(workspace.error("work_record_save", {{"input", c.input}}), c.error) << c.input.dump();
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM work_records"), 1);
  // `count` reads the first column of the only row; version still 1 shows that no refused call
  // updated the record.
  EXPECT_EQ(workspace.count("SELECT version FROM work_records"), 1);
}

TEST(WorkRecordSave, ArchivedCaseRefusesChangesToItsRecords) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string id = workspace.ok("work_record_save", {{"input", record_input(case_id)}})["id"];
  workspace.ok("case_archive", {{"caseId", case_id}});
  EXPECT_EQ(workspace.error("work_record_save", {{"input", with(record_input(case_id), "id", id)}})["code"],
            "conflict");
  workspace.ok("case_restore", {{"caseId", case_id}});
  // Version 2 after the restore shows that the save refused while archived did not raise the
  // version.
  EXPECT_EQ(workspace.ok("work_record_save", {{"input", with(record_input(case_id), "id", id)}})["version"], 2);
}

TEST(WorkRecordList, ACaseRecordsMostRecentlySavedFirst) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string other = add_case(workspace, "另一案件");
  const std::string first = workspace.ok("work_record_save", {{"input", record_input(case_id)}})["id"];
  const std::string second = workspace.ok("work_record_save", {{"input", record_input(case_id)}})["id"];
  workspace.ok("work_record_save", {{"input", record_input(other)}});
  // Fixed, distinct updated_at values, the second a day later, make the order independent of how
  // close in time the saves ran.
  run_sql(workspace, "UPDATE work_records SET updated_at = '2024-01-01T00:00:00.000Z' WHERE id = '" + first + "'");
  run_sql(workspace, "UPDATE work_records SET updated_at = '2024-01-02T00:00:00.000Z' WHERE id = '" + second + "'");
  EXPECT_EQ(ids_of(workspace.ok("work_record_list", {{"caseId", case_id}})), (std::vector<std::string>{second, first}));
  // Saving `first` again stamps the current time, later than both fixed values, so it moves to the
  // front.
  workspace.ok("work_record_save", {{"input", with(record_input(case_id), "id", first)}});
  EXPECT_EQ(ids_of(workspace.ok("work_record_list", {{"caseId", case_id}})), (std::vector<std::string>{first, second}));

  workspace.ok("case_archive", {{"caseId", case_id}});
  // Listing still works on an archived case and returns both of its records.
  EXPECT_EQ(workspace.ok("work_record_list", {{"caseId", case_id}}).size(), 2u);
  // An unknown or empty caseId lists nothing instead of answering not_found.
  EXPECT_EQ(workspace.ok("work_record_list", {{"caseId", "nope"}}), json::array());
  EXPECT_EQ(workspace.ok("work_record_list", {{"caseId", ""}}), json::array());
}

}  // namespace
}  // namespace qinghe
