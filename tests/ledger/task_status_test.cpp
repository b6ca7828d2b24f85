// task_set_status and task_confirm: the status machine, completion times, the
// order of checks, and the archived case that still allows both.

#include <gtest/gtest.h>

#include <vector>

#include "task_test_support.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::create_task;
using testing::set_status;
using testing::task_input;
using testing::TestWorkspace;

// The refusal task_set_status gives for a task still created as an ai_candidate and not yet
// confirmed; the walks below show it for every status, open included, so confirming is the only
// way out of the candidate state.
constexpr const char* kCandidateRefusal = "候选待办需先确认，才能完成或取消";
// The refusal task_confirm gives for any task that is not a candidate: a manual open task, a done
// or cancelled one, and a candidate already confirmed once.
constexpr const char* kNotACandidate = "只有候选待办需要确认";

// One call on the walk's task. When conflict is set, status stays nullptr and is never read,
// because the call must change nothing.
struct Step {
  const char* action;              // a status for task_set_status, or "confirm"
  const char* status;              // the status it leaves, when it succeeds
  const char* conflict = nullptr;  // the Conflict message, when it is refused
};

// A fresh task made with `source`, then the steps in order, each starting from the state the
// previous successful step left.
struct Walk {
  const char* what;
  const char* source;
  std::vector<Step> steps;
};

TEST(TaskStatus, WalksThroughTheStatusMachine) {
  const std::vector<Walk> walks = {
      {"open, done, open again", "manual", {{"done", "done"}, {"open", "open"}}},
      {"cancelled and back", "manual", {{"cancelled", "cancelled"}, {"done", "done"}, {"cancelled", "cancelled"}}},
      {"same status again", "manual", {{"open", "open"}, {"cancelled", "cancelled"}, {"cancelled", "cancelled"}}},
      {"confirm of an open task", "manual", {{"confirm", nullptr, kNotACandidate}}},
      {"confirm of done and cancelled tasks",
       "manual",
       {{"done", "done"},
        {"confirm", nullptr, kNotACandidate},
        {"cancelled", "cancelled"},
        {"confirm", nullptr, kNotACandidate}}},
      {"candidate refuses every status",
       "ai_candidate",
       {{"open", nullptr, kCandidateRefusal},
        {"done", nullptr, kCandidateRefusal},
        {"cancelled", nullptr, kCandidateRefusal}}},
      {"candidate confirmed, then completed",
       "ai_candidate",
       {{"confirm", "open"}, {"confirm", nullptr, kNotACandidate}, {"done", "done"}, {"open", "open"}}},
  };
  // All walks share one workspace and case; each walk creates its own task, so a walk never starts
  // from another walk's state.
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.what);
    json task = create_task(workspace, case_id, {{"source", walk.source}});
    for (const Step& step : walk.steps) {
      SCOPED_TRACE(step.action);
      // Without this pause, two writes in the same millisecond could stamp equal updatedAt values
      // and the strict greater-than check below would fail.
      testing::let_the_clock_tick();
      // Only the exact text "confirm" routes to task_confirm; any other action is sent as the
      // status text itself.
      const bool confirm = std::string_view(step.action) == "confirm";
      const auto call = confirm ? workspace.call("task_confirm", {{"taskId", task["id"]}})
                                : workspace.call("task_set_status", {{"taskId", task["id"]}, {"status", step.action}});
      if (step.conflict) {
        EXPECT_EQ(call.error_code(), "conflict");
        EXPECT_EQ(call.error_message(), step.conflict);
        // `task` is the last successful answer, so a refused call must leave the stored row
        // identical to it, timestamps included.
        EXPECT_EQ(testing::stored_task(workspace, task), task);
        continue;
      }
      ASSERT_TRUE(call.ok()) << call.answer.text;
      const json changed = call.json();
      EXPECT_EQ(changed["status"], step.status);
      // This holds even when the status is unchanged, as in "same status again": cancelled set
      // twice still moves updatedAt forward.
      EXPECT_GT(changed["updatedAt"].get<std::string>(), task["updatedAt"].get<std::string>());
      // Leaving done clears completedAt, so done then open gives null; reaching done stamps it
      // with the same instant as updatedAt.
      if (changed["status"] == "done")
        EXPECT_EQ(changed["completedAt"], changed["updatedAt"]);
      else
        EXPECT_TRUE(changed["completedAt"].is_null());
      // Nothing else moves.
      json expected = task;
      // Only these three fields may differ from the previous state; any other field changing makes
      // the whole-object comparison fail.
      expected["status"] = changed["status"];
      expected["updatedAt"] = changed["updatedAt"];
      expected["completedAt"] = changed["completedAt"];
      EXPECT_EQ(changed, expected);
      EXPECT_EQ(testing::stored_task(workspace, task), changed);
      // The next step is compared against this answer, so the updatedAt check always measures
      // against the latest change.
      task = changed;
    }
  }
}

// A repeated done is not skipped: it writes a new completedAt later than the first, while
// createdAt stays that of the creation.
TEST(TaskStatus, DoneAgainStampsANewCompletionTime) {
  TestWorkspace workspace;
  const auto task = create_task(workspace, add_case(workspace));
  const auto first = set_status(workspace, task, "done");
  testing::let_the_clock_tick();
  const auto second = set_status(workspace, task, "done");
  EXPECT_GT(second["completedAt"].get<std::string>(), first["completedAt"].get<std::string>());
  EXPECT_EQ(second["createdAt"], task["createdAt"]);
}

// The status text is validated first and must match exactly: "Done", " done" and "candidate" are
// refused even for an unknown task, and only a valid status with an unknown id reaches not_found.
TEST(TaskStatus, StatusTextIsCheckedBeforeTheTaskIsLookedUp) {
  struct Case {
    const char* task_id;
    const char* status;
    const char* code;
    const char* message;
  };
  TestWorkspace workspace;
  const auto task = create_task(workspace, add_case(workspace));
  // Kept as a named string because the cases below hold pointers from its c_str(), which must
  // outlive the loop.
  const std::string id = task["id"];
  const std::vector<Case> cases = {
      {"no-such-task", "candidate", "validation", "待办状态不在允许范围内：candidate"},
      {"no-such-task", "Done", "validation", "待办状态不在允许范围内：Done"},
      {"no-such-task", "", "validation", "待办状态不在允许范围内："},
      {id.c_str(), " done", "validation", "待办状态不在允许范围内： done"},
      {id.c_str(), "candidate", "validation", "待办状态不在允许范围内：candidate"},
      {"no-such-task", "done", "not_found", "待办或期限不存在：no-such-task"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task_id) + " / " + c.status);
    const auto error = workspace.error("task_set_status", {{"taskId", c.task_id}, {"status", c.status}});
    EXPECT_EQ(error["code"], c.code);
    EXPECT_EQ(error["message"], c.message);
  }
  // task_confirm takes no status text, so an empty id goes straight to the lookup and the message
  // ends with the empty id.
  EXPECT_EQ(workspace.error("task_confirm", {{"taskId", ""}}),
            json({{"code", "not_found"}, {"message", "待办或期限不存在："}}));
  // None of the refused calls above touched the one real task, even those naming its id.
  EXPECT_EQ(testing::stored_task(workspace, task), task);
}

TEST(TaskStatus, ArchivedCaseAllowsStatusAndConfirmButRefusesCreateAndUpdate) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const auto open = create_task(workspace, case_id);
  const auto candidate = create_task(workspace, case_id, {{"source", "ai_candidate"}});
  // The archived status is written straight into the cases table rather than through a command.
  testing::archive_case_row(workspace, case_id);

  EXPECT_EQ(set_status(workspace, open, "done")["status"], "done");
  EXPECT_EQ(set_status(workspace, open, "open")["status"], "open");
  EXPECT_EQ(set_status(workspace, open, "cancelled")["status"], "cancelled");
  // A candidate can still be confirmed on an archived case, just as statuses can still change.
  EXPECT_EQ(workspace.ok("task_confirm", {{"taskId", candidate["id"]}})["status"], "open");

  const json archived = {{"code", "conflict"}, {"message", "案卷已归档，不能新增记录；请先恢复案卷"}};
  EXPECT_EQ(workspace.error("task_create", {{"input", task_input(case_id)}}), archived);
  EXPECT_EQ(workspace.error("task_update", {{"taskId", open["id"]}, {"input", task_input(case_id)}}), archived);
  // Only the two tasks made before archiving exist, so the refused create added no row.
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM task_deadlines"), 2);
}

}  // namespace
}  // namespace qinghe
