/*
 * Builds one case through the command harness in a fixed order: the case and its parties, then
 * events, archived materials, work records and tasks. Each helper sends one command and returns
 * the new id or the command's result. Every SQL pin runs after the commands that fill the pinned
 * column from the clock, so the pinned value is the one left in the row. build_report_fixture
 * returns only the ids the report tests compare against; rows meant to be left out are created but
 * not kept.
 */
#pragma once
// A small case for the report tests, built through the commands: parties of
// every role, events of several types and days (one backfilled, one draft,
// one outside March 2024), internal, client, draft and earlier work records,
// open, done, cancelled and candidate tasks, and archived and missing
// materials. Columns that the commands fill from the clock (creation and
// update times, archive times, the backfilled flag) are then pinned with SQL,
// so that the bodies depend on the fixture alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/command_harness.h"
#include "support/temp_dir.h"
#include "util/time.h"

namespace qinghe::testing {

// March 2024 at +08:00, as the front end sends it.
inline constexpr std::string_view kMarchFrom = "2024-02-29T16:00:00.000Z";
inline constexpr std::string_view kMarchTo = "2024-03-31T15:59:59.999Z";

// Holds the ids of the rows the tests expect in the March reports; the draft event, the April
// event, the draft record and the earlier record are created but not kept.
struct ReportFixture {
  std::string case_id;
  // Included events, newest first.
  std::string hearing_event, material_event, wechat_event, meeting_event, phone_event, other_event;
  std::string client_record, internal_record;
  // Materials of the included events in event order: 借款合同.pdf, 转账记录.png (missing), 借条.jpg.
  std::string contract_material, transfer_material, receipt_material;
};

// Sends event_create with one flat input and returns the id field of the result; participants is a
// single string, empty when there are none.
inline std::string create_event(const TestWorkspace& workspace, const std::string& case_id, std::string_view type,
                                std::string_view title, std::string_view summary, std::string_view occurred_at,
                                std::string_view participants) {
  return workspace.ok("event_create", {{"input",
                                        {{"caseId", case_id},
                                         {"eventType", type},
                                         {"title", title},
                                         {"summary", summary},
                                         {"occurredAt", occurred_at},
                                         {"participants", participants}}}})["id"];
}

// Passes the input through unchanged; an input carrying an id saves over that record, as the
// second save of the client record does.
inline std::string save_record(const TestWorkspace& workspace, const nlohmann::json& input) {
  return workspace.ok("work_record_save", {{"input", input}})["id"];
}

// The optional assignee, basis and source default to empty and are always sent, so an unset one
// reaches the command as an empty string.
inline std::string create_task(const TestWorkspace& workspace, const std::string& case_id, std::string_view kind,
                               std::string_view title, std::string_view due_at, std::string_view assignee = "",
                               std::string_view basis = "", std::string_view source = "") {
  return workspace.ok("task_create", {{"input",
                                       {{"caseId", case_id},
                                        {"kind", kind},
                                        {"title", title},
                                        {"dueAt", due_at},
                                        {"assignee", assignee},
                                        {"basis", basis},
                                        {"source", source}}}})["id"];
}

// Writes each named file under picked/ in the workspace, creating parent directories, with a body
// of 原件： plus the name, then archives the files by path and returns the whole result, which the
// fixture indexes as one element per file in the order given. The input is taken by value, so
// adding paths leaves the caller's object alone.
inline nlohmann::json archive(const TestWorkspace& workspace, nlohmann::json input,
                              std::initializer_list<std::string_view> names) {
  nlohmann::json paths = nlohmann::json::array();
  for (const std::string_view name : names) {
    const std::string path = workspace.path("picked/" + std::string(name));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, "原件：" + std::string(name));
    paths.push_back(path);
  }
  input["paths"] = paths;
  return workspace.ok("material_archive", {{"input", input}});
}

inline ReportFixture build_report_fixture(const TestWorkspace& workspace) {
  ReportFixture f;
  const nlohmann::json created = workspace.ok("case_create", {{"input",
                                                               {{"title", "某某借款纠纷"},
                                                                {"caseNumber", "（2024）京0105民初1234号"},
                                                                {"clientName", "王小明"},
                                                                {"opponentName", "李大华"},
                                                                {"stage", "一审"},
                                                                {"summary", "已完成立案，等待开庭。"}}}});
  f.case_id = created["id"];
  // The first party of the created case is saved again under its own id to give it the client role
  // and a phone number.
  const std::string client_party = created["parties"][0]["id"];
  workspace.ok("party_save", {{"input",
                               {{"id", client_party},
                                {"caseId", f.case_id},
                                {"name", "王小明"},
                                {"role", "client"},
                                {"phone", "13800138000"}}}});
  // Each added party is a new row, so the lambda returns the id the command assigns.
  const auto add_party = [&](std::string_view name, std::string_view role, std::string_view phone) {
    return workspace
        .ok("party_save", {{"input", {{"caseId", f.case_id}, {"name", name}, {"role", role}, {"phone", phone}}}})["id"]
        .get<std::string>();
  };
  add_party("张助理", "contact", "13900139000");
  const std::string court = add_party("北京市朝阳区人民法院", "court", "010-65000000");
  const std::string other = add_party("某鉴定中心", "other", "");
  // Courts and others share one rank ordered by creation time.
  run_sql(workspace, "UPDATE case_parties SET created_at = '2024-01-01T00:00:00.000Z' WHERE id = '" + court + "'");
  run_sql(workspace, "UPDATE case_parties SET created_at = '2024-01-02T00:00:00.000Z' WHERE id = '" + other + "'");

  // The blank line in this summary gives the reports a summary with an empty middle line.
  f.phone_event =
      create_event(workspace, f.case_id, "phone", "与委托人电话沟通", "确认借款金额为20万元\n\n约定补充转账记录",
                   "2024-03-05T09:30:00+08:00", "王小明、苏言川");
  f.meeting_event =
      create_event(workspace, f.case_id, "meeting", "与对方律师会谈", "", "2024-03-05T14:00:00+08:00", "");
  // 15:30Z is 23:30 at +08:00, so this event still falls on March 11 local time.
  f.wechat_event = create_event(workspace, f.case_id, "wechat", "微信收到补充证据", "委托人发来转账截图",
                                "2024-03-11T15:30:00Z", "王小明");
  f.hearing_event = create_event(workspace, f.case_id, "hearing", "参加庭前会议", "法官组织证据交换",
                                 "2024-03-20T10:00:00+08:00", "");
  // Exactly at the period's start.
  f.other_event = create_event(workspace, f.case_id, "other", "其他事项", "", "2024-03-01T00:00:00+08:00", "");
  // Created like any other event; the update below sets its status to draft afterwards.
  const std::string draft_event =
      create_event(workspace, f.case_id, "document", "起草代理词（草稿事件）", "", "2024-03-21T10:00:00+08:00", "");
  // April 1 00:00 at +08:00 is one millisecond past kMarchTo, so this event lies outside the
  // period and its id is not kept.
  create_event(workspace, f.case_id, "document", "四月的事件", "", "2024-04-01T00:00:00+08:00", "");
  run_sql(workspace, "UPDATE case_events SET status = 'draft' WHERE id = '" + draft_event + "'");

  // Archiving with newEvent creates the event together with both materials; 16:10Z on March 11 is
  // 00:10 on March 12 at +08:00, so its local day differs from its UTC one.
  const nlohmann::json archived =
      archive(workspace,
              {{"caseId", f.case_id},
               {"newEvent", {{"title", "收到借款合同及转账记录"}, {"occurredAt", "2024-03-11T16:10:00Z"}}}},
              {"借款合同.pdf", "转账记录.png"});
  f.material_event = archived[0]["eventId"];
  f.contract_material = archived[0]["id"];
  f.transfer_material = archived[1]["id"];
  // The third file is archived onto the existing phone event instead of a new one.
  f.receipt_material = archive(workspace, {{"caseId", f.case_id}, {"eventId", f.phone_event}}, {"借条.jpg"})[0]["id"];
  // Deleting the stored copy of the transfer record before material_check runs lets the check find
  // it missing.
  std::filesystem::remove(archived[1]["absolutePath"].get<std::string>());
  workspace.ok("material_check");
  // The contract and transfer archive times are pinned one second apart, which fixes their order.
  run_sql(workspace,
          "UPDATE materials SET archived_at = '2024-03-12T00:00:00.000Z' WHERE id = '" + f.contract_material + "'");
  run_sql(workspace,
          "UPDATE materials SET archived_at = '2024-03-12T00:00:01.000Z' WHERE id = '" + f.transfer_material + "'");
  // Everything was recorded today, long after it happened; only the meeting stays backfilled.
  run_sql(workspace, "UPDATE case_events SET backfilled = (id = '" + f.meeting_event + "')");

  f.client_record = save_record(workspace, {{"caseId", f.case_id},
                                            {"title", "整理证据目录"},
                                            {"body", "已整理证据目录第一稿，待委托人确认。"},
                                            {"visibility", "client"}});
  // The second save with the client record's id replaces its body with the second draft.
  save_record(workspace, {{"id", f.client_record},
                          {"caseId", f.case_id},
                          {"title", "整理证据目录"},
                          {"body", "已整理证据目录第二稿，待委托人确认。"},
                          {"visibility", "client"}});
  f.internal_record = save_record(workspace, {{"caseId", f.case_id},
                                              {"title", "内部风险评估"},
                                              {"body", "对方可能主张已部分还款。\n需核实银行流水。"},
                                              {"visibility", "internal"}});
  const std::string draft_record = save_record(workspace, {{"caseId", f.case_id},
                                                           {"title", "草稿记录"},
                                                           {"body", "未确认"},
                                                           {"visibility", "client"},
                                                           {"status", "draft"}});
  const std::string earlier_record = save_record(workspace, {{"caseId", f.case_id},
                                                             {"title", "委托前沟通记录"},
                                                             {"body", "二月的记录"},
                                                             {"visibility", "client"}});
  // Sets both timestamps of a record; it runs only after all saves, which fill these columns from
  // the clock.
  const auto pin_record = [&](const std::string& id, std::string_view created_at, std::string_view updated_at) {
    run_sql(workspace, "UPDATE work_records SET created_at = '" + std::string(created_at) + "', updated_at = '" +
                           std::string(updated_at) + "' WHERE id = '" + id + "'");
  };
  // Created in March and edited in April: included with its current version.
  pin_record(f.client_record, "2024-03-06T02:00:00.000Z", "2024-04-03T02:00:00.000Z");
  pin_record(f.internal_record, "2024-03-10T02:00:00.000Z", "2024-03-10T02:00:00.000Z");
  // The draft record gets March dates like the included records, leaving its draft status as the
  // only difference.
  pin_record(draft_record, "2024-03-12T02:00:00.000Z", "2024-03-12T02:00:00.000Z");
  // Created in February and edited in March: not included.
  pin_record(earlier_record, "2024-02-20T02:00:00.000Z", "2024-03-15T02:00:00.000Z");

  // The tasks cover each kind and run from March to May: the March 28 appointment and this to-do
  // stay open, the April and May tasks lie beyond the period, and the ai_candidate source marks
  // the suggested task.
  create_task(workspace, f.case_id, "todo", "提供银行转账凭证", "2024-03-15T10:00:00+08:00", "王小明");
  const std::string cancelled =
      create_task(workspace, f.case_id, "appointment", "与委托人见面", "2024-03-18T10:00:00+08:00");
  const std::string done = create_task(workspace, f.case_id, "deadline", "举证期限届满", "2024-03-25T17:00:00+08:00",
                                       "苏言川", "《民事诉讼法》第六十八条");
  create_task(workspace, f.case_id, "todo", "补充证据（建议）", "2024-03-16T10:00:00+08:00", "", "", "ai_candidate");
  create_task(workspace, f.case_id, "appointment", "与法官沟通排期", "2024-03-28T15:00:00+08:00");
  create_task(workspace, f.case_id, "hearing", "第一次开庭", "2024-04-10T09:30:00+08:00");
  create_task(workspace, f.case_id, "todo", "签署调解方案", "2024-05-01T18:00:00+08:00");
  // Statuses change only through task_set_status after creation, leaving one cancelled appointment
  // and one done deadline.
  workspace.ok("task_set_status", {{"taskId", cancelled}, {"status", "cancelled"}});
  workspace.ok("task_set_status", {{"taskId", done}, {"status", "done"}});
  return f;
}

}  // namespace qinghe::testing
