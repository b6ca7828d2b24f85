// Only open tasks count: a candidate counts nowhere until it is confirmed, and
// done or cancelled tasks drop out of the counts and of the next due time.

#include <gtest/gtest.h>

#include <vector>

#include "task_test_support.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::create_task;
using testing::TestWorkspace;

struct Figures {
  json open_task_count;
  json next_due_at;
  friend bool operator==(const Figures&, const Figures&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << f.open_task_count.dump() << " / " << f.next_due_at.dump();
  }
};

// The one case, a candidate due first and an open task due later; `check`
// runs after each step with the expected open count and next due time.
template <class Check>
void walk_through_confirmation(const TestWorkspace& workspace, const std::string& case_id, Check check) {
  const auto candidate =
      create_task(workspace, case_id, {{"source", "ai_candidate"}, {"dueAt", "2024-05-01T09:00:00+08:00"}});
  const auto open = create_task(workspace, case_id, {{"dueAt", "2024-06-01T09:00:00+08:00"}});
  {
    SCOPED_TRACE("before confirmation");
    check(Figures{1, "2024-06-01T01:00:00.000Z"});
  }
  workspace.ok("task_confirm", {{"taskId", candidate["id"]}});
  {
    SCOPED_TRACE("after confirmation");
    check(Figures{2, "2024-05-01T01:00:00.000Z"});
  }
  testing::set_status(workspace, candidate, "done");
  testing::set_status(workspace, open, "cancelled");
  {
    SCOPED_TRACE("done and cancelled");
    check(Figures{0, nullptr});
  }
}

TEST(TaskCounts, WorkspaceInfoCountsOnlyOpenTasks) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  walk_through_confirmation(workspace, case_id, [&](const Figures& expected) {
    EXPECT_EQ(workspace.ok("workspace_info")["openTaskCount"], expected.open_task_count);
  });
}

TEST(TaskCounts, CaseDetailAndSummaryCountOnlyOpenTasks) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  walk_through_confirmation(workspace, case_id, [&](const Figures& expected) {
    const auto detail = workspace.ok("case_get", {{"caseId", case_id}});
    EXPECT_EQ((Figures{detail["openTaskCount"], detail["nextDueAt"]}), expected);
    const auto summaries = workspace.ok("case_list", {{"filter", json::object()}});
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ((Figures{summaries[0]["openTaskCount"], summaries[0]["nextDueAt"]}), expected);
  });
}

}  // namespace
}  // namespace qinghe
