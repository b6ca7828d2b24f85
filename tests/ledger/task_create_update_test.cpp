// task_create and task_update: the stored record, normalisation, the order of
// the checks, and refusals that leave the table unchanged.

#include <gtest/gtest.h>

#include <vector>

#include "task_test_support.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::add_event;
using testing::create_task;
using testing::task_input;
using testing::TestWorkspace;

// Counts every row of task_deadlines, whatever its case or status; the refusal test expects 0
// after all its calls, which shows that no refused create wrote a row.
constexpr std::string_view kTaskCount = "SELECT COUNT(*) FROM task_deadlines";

// Title, assignee, note and basis are sent with ASCII spaces, tabs, newlines and the ideographic
// space U+3000 around them, and all of these must be trimmed away. dueAt is not overridden here,
// so its value comes from task_input's defaults.
TEST(TaskCreate, AnswersTheStoredTaskWithEveryKeyInOrder) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace, "王五劳动争议");
  const std::string event_id = add_event(workspace, case_id, "2024-03-05T01:30:00.000Z", "hearing", "第一次开庭");
  // call() is used rather than ok() because the key-order check needs the answer's raw text, not
  // only its parsed JSON.
  const auto call =
      workspace.call("task_create", {{"input", task_input(case_id, {{"kind", "deadline"},
                                                                    {"title", "  提交答辩状\u3000"},
                                                                    {"reminderAt", "2024-04-28T08:00:00+08:00"},
                                                                    {"assignee", " 苏言川 "},
                                                                    {"note", "\t带原件\n"},
                                                                    {"basis", "\u3000民诉法第一百二十八条 "},
                                                                    {"sourceEventId", event_id}})}});
  ASSERT_TRUE(call.ok()) << call.answer.text;

  // nlohmann's default object sorts its keys; read the order from the text itself.
  EXPECT_EQ(testing::key_order(call.answer.text),
            (std::vector<std::string>{"id", "caseId", "kind", "title", "dueAt", "reminderAt", "assignee", "note",
                                      "basis", "status", "source", "sourceEventId", "sourceEventTitle", "createdAt",
                                      "updatedAt", "completedAt", "caseTitle"}));

  const json task = call.json();
  // Only the id's length is checked, because the id itself differs from run to run.
  EXPECT_EQ(task["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(task["caseId"], case_id);
  EXPECT_EQ(task["kind"], "deadline");
  EXPECT_EQ(task["title"], "提交答辩状");
  EXPECT_EQ(task["dueAt"], "2024-05-01T01:00:00.000Z");
  // An offset time is turned into UTC by subtracting the offset: 08:00 at +08:00 is 00:00Z,
  // written with milliseconds.
  EXPECT_EQ(task["reminderAt"], "2024-04-28T00:00:00.000Z");
  EXPECT_EQ(task["assignee"], "苏言川");
  EXPECT_EQ(task["note"], "带原件");
  EXPECT_EQ(task["basis"], "民诉法第一百二十八条");
  // A task whose source is manual starts as open; only ai_candidate starts as a candidate (see the
  // source test below).
  EXPECT_EQ(task["status"], "open");
  EXPECT_EQ(task["source"], "manual");
  EXPECT_EQ(task["sourceEventId"], event_id);
  EXPECT_EQ(task["sourceEventTitle"], "第一次开庭");
  EXPECT_EQ(task["createdAt"], task["updatedAt"]);
  EXPECT_TRUE(task["completedAt"].is_null());
  EXPECT_EQ(task["caseTitle"], "王五劳动争议");
  // The record read back from the table must equal the answer field for field, so the reply and
  // the stored row cannot drift apart.
  EXPECT_EQ(testing::stored_task(workspace, task), task);
}

// Worked cases: a negative offset is added back, so 20:30 at -04:30 is 01:00Z on the next day. A
// space may stand in place of the T. Surrounding spaces are trimmed. Sub-millisecond digits are
// cut, not rounded, so .123987 becomes .123 and .9999 becomes .999.
TEST(TaskCreate, DueAndReminderTimesAreStoredAsUtcTimestamps) {
  struct Case {
    json sent;
    json stored;
  };
  const std::vector<Case> cases = {
      {"2024-05-01T09:00:00+08:00", "2024-05-01T01:00:00.000Z"},
      {"2024-05-01T01:00:00Z", "2024-05-01T01:00:00.000Z"},
      {"2024-04-30T20:30:00-04:30", "2024-05-01T01:00:00.000Z"},
      {"2024-05-01T07:00:00.123987+08:00", "2024-04-30T23:00:00.123Z"},  // truncated, not rounded
      {"2024-05-01 00:30:00.9999+08:00", "2024-04-30T16:30:00.999Z"},
      {" 2024-01-01T00:00:00+08:00 ", "2023-12-31T16:00:00.000Z"},
  };
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent.dump());
    // The same text goes into both dueAt and reminderAt, so the two fields are checked with the
    // same normalisation.
    const auto task = create_task(workspace, case_id, {{"dueAt", c.sent}, {"reminderAt", c.sent}});
    EXPECT_EQ(task["dueAt"], c.stored);
    EXPECT_EQ(task["reminderAt"], c.stored);
  }
}

TEST(TaskCreate, NoReminderWhenAbsentNullOrEmpty) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  // The "<absent>" entry covers leaving the key out; null and the empty string must both mean that
  // no reminder is set.
  for (const json& reminder : {json("<absent>"), json(nullptr), json("")}) {
    SCOPED_TRACE(reminder.dump());
    EXPECT_TRUE(create_task(workspace, case_id, {{"reminderAt", reminder}})["reminderAt"].is_null());
  }
  // A fresh workspace holds only the three tasks made in this loop, so all three must have a null
  // reminder_at.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM task_deadlines WHERE reminder_at IS NULL"), 3);
}

TEST(TaskCreate, SourceDecidesWhetherTheTaskStartsAsACandidate) {
  struct Case {
    json source;
    const char* stored_source;
    const char* status;
  };
  // A source that is absent, null or empty becomes manual. Only ai_candidate makes the task start
  // as a candidate, and no new task carries a completion time.
  const std::vector<Case> cases = {
      {"<absent>", "manual", "open"},
      {nullptr, "manual", "open"},
      {"", "manual", "open"},
      {"manual", "manual", "open"},
      {"ai_candidate", "ai_candidate", "candidate"},
  };
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.dump());
    const auto task = create_task(workspace, case_id, {{"source", c.source}});
    EXPECT_EQ(task["source"], c.stored_source);
    EXPECT_EQ(task["status"], c.status);
    EXPECT_TRUE(task["completedAt"].is_null());
  }
}

TEST(TaskCreate, EmptySourceEventIdMeansNoLinkLikeNull) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  // An empty sourceEventId is taken like null, so no event lookup runs and there is no not_found
  // refusal for it.
  for (const json& event : {json(""), json(nullptr), json("<absent>")}) {
    SCOPED_TRACE(event.dump());
    const auto task = create_task(workspace, case_id, {{"sourceEventId", event}});
    EXPECT_TRUE(task["sourceEventId"].is_null());
    EXPECT_TRUE(task["sourceEventTitle"].is_null());
  }
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM task_deadlines WHERE source_event_id IS NULL"), 3);
}

// The refusals of normalisation, shared by create and update, each with the
// check that must win when several things are wrong.
struct Refusal {
  // A label for the trace; the overrides go over an otherwise valid input, and the code and
  // message are the error that must win.
  const char* what;
  json overrides;
  const char* code;
  const char* message;
};

// The entries are built once and shared by the create and update tests. Where an entry names two
// faults, it fixes the order of the checks: kind, title, due time, reminder, source, and then the
// event. For example, an empty kind and an empty title give the kind message. Kind is matched
// exactly, neither case-folded nor trimmed. A reminder of only spaces is refused, even though an
// empty reminder means none.
const std::vector<Refusal>& input_refusals() {
  static const std::vector<Refusal> refusals = {
      {"unknown kind", {{"kind", "meeting"}}, "validation", "待办类型不在允许范围内：meeting"},
      {"kind is not folded", {{"kind", "Todo"}}, "validation", "待办类型不在允许范围内：Todo"},
      {"kind is not trimmed", {{"kind", "todo "}}, "validation", "待办类型不在允许范围内：todo "},
      {"kind before title", {{"kind", ""}, {"title", ""}}, "validation", "待办类型不在允许范围内："},
      {"blank title", {{"title", " \u3000\t"}}, "validation", "待办标题不能为空"},
      {"title before due time", {{"title", ""}, {"dueAt", "x"}}, "validation", "待办标题不能为空"},
      {"due date without time", {{"dueAt", "2024-05-01"}}, "validation", "时间格式不正确：2024-05-01"},
      {"impossible due time", {{"dueAt", "2024-02-30T09:00:00Z"}}, "validation", "时间格式不正确：2024-02-30T09:00:00Z"},
      {"due without offset", {{"dueAt", "2024-05-01T09:00:00"}}, "validation", "时间格式不正确：2024-05-01T09:00:00"},
      {"due before reminder", {{"dueAt", "明天"}, {"reminderAt", "后天"}}, "validation", "时间格式不正确：明天"},
      {"blank reminder is not empty", {{"reminderAt", "  "}}, "validation", "时间格式不正确：  "},
      {"reminder before source", {{"reminderAt", "soon"}, {"source", "robot"}}, "validation", "时间格式不正确：soon"},
      {"unknown source", {{"source", "imported"}}, "validation", "待办来源不在允许范围内：imported"},
      {"source before event",
       {{"source", "AI"}, {"sourceEventId", "no-such-event"}},
       "validation",
       "待办来源不在允许范围内：AI"},
      {"missing event", {{"sourceEventId", "no-such-event"}}, "not_found", "办案事件不存在：no-such-event"},
  };
  return refusals;
}

TEST(TaskCreate, RefusalsInCheckOrderWriteNothing) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string other_case = add_case(workspace, "另一案");
  const std::string foreign_event = add_event(workspace, other_case);
  const std::string archived = add_case(workspace, "已归档案", "archived");

  // The list is copied so that the foreign-event refusal can be appended, since it needs an event
  // id made in this workspace.
  std::vector<Refusal> refusals = input_refusals();
  refusals.push_back(
      {"event of another case", {{"sourceEventId", foreign_event}}, "validation", "来源事件不属于当前案卷"});
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const auto error = workspace.error("task_create", {{"input", task_input(case_id, r.overrides)}});
    EXPECT_EQ(error["code"], r.code);
    EXPECT_EQ(error["message"], r.message);
  }

  // The case comes first of all.
  const auto unknown = workspace.error("task_create", {{"input", task_input("no-such-case", {{"kind", "x"}})}});
  // The kind "x" is also invalid here, yet the missing case is reported, so the case lookup runs
  // before any input check.
  EXPECT_EQ(unknown, json({{"code", "not_found"}, {"message", "案件不存在：no-such-case"}}));
  const auto refused = workspace.error("task_create", {{"input", task_input(archived, {{"kind", "x"}})}});
  // An archived case is refused with conflict before its input is looked at.
  EXPECT_EQ(refused, json({{"code", "conflict"}, {"message", "案卷已归档，不能新增记录；请先恢复案卷"}}));
  EXPECT_EQ(workspace.count(kTaskCount), 0);
}

TEST(TaskUpdate, RewritesTheFieldsAndKeepsCaseStatusAndCompletion) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string event_id = add_event(workspace, case_id, "2024-03-05T01:30:00.000Z", "meeting", "约见委托人");
  // The task is made with an event link and a reminder, so the update below can show that both are
  // cleared.
  const auto created =
      create_task(workspace, case_id, {{"sourceEventId", event_id}, {"reminderAt", "2024-04-30T09:00:00Z"}});
  // Marking the task done gives it a completedAt, and this answer becomes the baseline for the
  // fields the update must keep.
  const auto done = testing::set_status(workspace, created, "done");
  // The clock moves on before the update, so updatedAt can be checked as strictly later at the end
  // of the test.
  testing::let_the_clock_tick();

  const auto updated =
      workspace.ok("task_update", {{"taskId", created["id"]},
                                   {"input", task_input(case_id, {{"kind", "hearing"},
                                                                  {"title", " 开庭 "},
                                                                  {"dueAt", "2024-06-03T14:30:00+08:00"},
                                                                  {"assignee", "助理"},
                                                                  {"note", "第二法庭"},
                                                                  {"basis", "传票"}})}});
  // Starting from the done answer means that id, caseId, status, source, createdAt and completedAt
  // must all come back unchanged.
  json expected = done;
  expected["kind"] = "hearing";
  expected["title"] = "开庭";
  // 14:30 at +08:00 minus eight hours is 06:30Z.
  expected["dueAt"] = "2024-06-03T06:30:00.000Z";
  expected["reminderAt"] = nullptr;  // the input names no reminder
  expected["assignee"] = "助理";
  expected["note"] = "第二法庭";
  expected["basis"] = "传票";
  expected["sourceEventId"] = nullptr;  // an input without the key removes the link
  expected["sourceEventTitle"] = nullptr;
  // updatedAt cannot be predicted, so it is copied from the answer and checked separately below.
  expected["updatedAt"] = updated["updatedAt"];
  EXPECT_EQ(updated, expected);
  // Both values have the same fixed UTC format with milliseconds, so comparing them as strings
  // orders them by time.
  EXPECT_GT(updated["updatedAt"].get<std::string>(), done["updatedAt"].get<std::string>());
  EXPECT_EQ(updated["completedAt"], done["completedAt"]);
  EXPECT_EQ(testing::stored_task(workspace, created), updated);
}

TEST(TaskUpdate, SourceIsRewrittenButNeverChangesTheStatus) {
  struct Case {
    json created_source;
    json updated_source;
    const char* status;
    const char* source_after;
  };
  // The stored source follows the input, and an absent source becomes manual as it does on create,
  // but the status stays where creation put it. A candidate stays a candidate after being
  // rewritten to manual.
  const std::vector<Case> cases = {
      {"ai_candidate", "manual", "candidate", "manual"},
      {"ai_candidate", "<absent>", "candidate", "manual"},
      {"manual", "ai_candidate", "open", "ai_candidate"},
      {"ai_candidate", "ai_candidate", "candidate", "ai_candidate"},
  };
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created_source.dump() + " -> " + c.updated_source.dump());
    const auto task = create_task(workspace, case_id, {{"source", c.created_source}});
    const auto updated = workspace.ok("task_update", {{"taskId", task["id"]},
                                                      {"input", task_input(case_id, {{"source", c.updated_source}})}});
    EXPECT_EQ(updated["status"], c.status);
    EXPECT_EQ(updated["source"], c.source_after);
  }
}

TEST(TaskUpdate, LinksAndUnlinksTheSourceEvent) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string event_id = add_event(workspace, case_id, "2024-03-05T01:30:00.000Z", "phone", "电话通知开庭");
  const auto task = create_task(workspace, case_id);
  // Each update sends a full valid input in which only sourceEventId changes.
  const auto update = [&](const json& event) {
    return workspace.ok("task_update",
                        {{"taskId", task["id"]}, {"input", task_input(case_id, {{"sourceEventId", event}})}});
  };
  EXPECT_EQ(update(event_id)["sourceEventTitle"], "电话通知开庭");
  for (const json& none : {json(""), json(nullptr), json("<absent>")}) {
    SCOPED_TRACE(none.dump());
    // The task is linked again before each form of "no event", so each unlink starts from a linked
    // task and proves something on its own.
    update(event_id);
    const auto unlinked = update(none);
    EXPECT_TRUE(unlinked["sourceEventId"].is_null());
    EXPECT_TRUE(unlinked["sourceEventTitle"].is_null());
  }
}

TEST(TaskUpdate, RefusalsInCheckOrderLeaveTheTaskUnchanged) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string other_case = add_case(workspace, "另一案");
  const std::string foreign_event = add_event(workspace, other_case);
  // The distinctive title makes the final unchanged check meaningful.
  const auto task = create_task(workspace, case_id, {{"title", "原标题"}});
  // The case is still active when its task is created, because create refuses archived cases; it
  // is archived afterwards straight in the table.
  const std::string archived_case = add_case(workspace, "将归档案");
  const auto archived_task = create_task(workspace, archived_case);
  testing::archive_case_row(workspace, archived_case);

  struct Case {
    const char* what;
    json task_id;
    json input;
    const char* code;
    const char* message;
  };
  // The Case entries keep c_str() pointers into this string, so it has to outlive the cases
  // vector, which is declared after it.
  const std::string archived_message = "案卷已归档，不能新增记录；请先恢复案卷";
  // These cases fix the order of the checks: the task must exist before anything else; moving to
  // another case is refused even when that case does not exist; the case mismatch comes before the
  // archive check; and the archive check comes before the input checks.
  std::vector<Case> cases = {
      {"missing task", "no-such-task", task_input(case_id), "not_found", "待办或期限不存在：no-such-task"},
      {"missing task before another case", "no-such-task", task_input(other_case), "not_found",
       "待办或期限不存在：no-such-task"},
      {"moved to another case", task["id"], task_input(other_case), "validation", "不能把待办移动到其他案卷"},
      {"moved to a case that does not exist", task["id"], task_input("no-such-case"), "validation",
       "不能把待办移动到其他案卷"},
      {"another case before an archived one", archived_task["id"], task_input(case_id), "validation",
       "不能把待办移动到其他案卷"},
      {"archived case", archived_task["id"], task_input(archived_case), "conflict", archived_message.c_str()},
      {"archived case before the input", archived_task["id"], task_input(archived_case, {{"kind", "x"}}), "conflict",
       archived_message.c_str()},
      {"event of another case", task["id"], task_input(case_id, {{"sourceEventId", foreign_event}}), "validation",
       "来源事件不属于当前案卷"},
  };
  // The shared input refusals are run against the real task and its own case, so only the input is
  // at fault.
  for (const Refusal& r : input_refusals())
    cases.push_back({r.what, task["id"], task_input(case_id, r.overrides), r.code, r.message});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = workspace.error("task_update", {{"taskId", c.task_id}, {"input", c.input}});
    EXPECT_EQ(error["code"], c.code);
    EXPECT_EQ(error["message"], c.message);
  }
  // After every refusal, both tasks must still match their answers from before the refusals.
  EXPECT_EQ(testing::stored_task(workspace, task), task);
  EXPECT_EQ(testing::stored_task(workspace, archived_task), archived_task);
}

}  // namespace
}  // namespace qinghe
