// task_list: each filter on a small set of tasks in two cases, the default
// that hides candidates, the order, and filters refused in decoding.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "task_test_support.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::add_case;
using testing::create_task;
using testing::TestWorkspace;

// Case A: a1 todo open, a2 deadline done, a3 hearing candidate, a4 appointment cancelled.
// Case B: b1 todo open, due with a1 but created after it; b2 deadline candidate.
class TaskListTest : public ::testing::Test {
 protected:
  // a1 is due at 09:00+08:00, which is 01:00Z, the same instant as b1.
  void SetUp() override {
    case_a_ = add_case(workspace_, "甲案");
    case_b_ = add_case(workspace_, "乙案");
    add(case_a_, "a1", "todo", "2024-05-01T09:00:00+08:00", "manual", "open");
    add(case_a_, "a2", "deadline", "2024-05-03T00:00:00Z", "manual", "done");
    add(case_a_, "a3", "hearing", "2024-05-02T00:00:00Z", "ai_candidate", "candidate");
    add(case_a_, "a4", "appointment", "2024-06-01T00:00:00Z", "manual", "cancelled");
    // Moving the clock on gives b1 a later createdAt than a1, so the tie in due time puts a1
    // before b1.
    testing::let_the_clock_tick();
    add(case_b_, "b1", "todo", "2024-05-01T01:00:00Z", "manual", "open");
    add(case_b_, "b2", "deadline", "2024-04-01T00:00:00Z", "ai_candidate", "candidate");
  }

  // Creating with source ai_candidate already yields a candidate, so set_status is only called for
  // done and cancelled. The latest answer is kept under the title.
  void add(const std::string& case_id, const char* title, const char* kind, const char* due, const char* source,
           const char* status) {
    json task =
        create_task(workspace_, case_id, {{"title", title}, {"kind", kind}, {"dueAt", due}, {"source", source}});
    if (task["status"] != status) task = testing::set_status(workspace_, task, status);
    tasks_[title] = task;
  }

  // The titles of the listed tasks, in reply order; each item must equal the
  // task as its own command last answered it.
  std::vector<std::string> titles(const json& filter) {
    std::vector<std::string> listed;
    for (const json& task : workspace_.ok("task_list", {{"filter", filter}})) {
      const std::string title = task["title"];
      // Each listed item must equal the task's latest answer, so the list returns the same record
      // shape as the other commands.
      EXPECT_EQ(task, tasks_[title]);
      listed.push_back(title);
    }
    return listed;
  }

  TestWorkspace workspace_;
  std::string case_a_;
  std::string case_b_;
  std::map<std::string, json> tasks_;
};

using Titles = std::vector<std::string>;

TEST_F(TaskListTest, EachFilterSelectsItsTasksInDueOrder) {
  struct Case {
    const char* what;
    json filter;
    Titles expected;
  };
  // By due time the tasks run b2, a1, b1, a3, a2, a4; without the flag, b2 and a3 (the candidates)
  // drop out.
  const Titles all_but_candidates = {"a1", "b1", "a2", "a4"};
  // Bounds are compared as text. With from "2024-05-02" and to "2024-05-03", a3's "2024-05-02T00…"
  // sorts after from, but a2's "2024-05-03T00…" sorts after to, so a3 alone is listed. The array
  // form gives the filter by position: case, statuses, kinds, from, to, flag.
  const std::vector<Case> cases = {
      {"no filter hides candidates", json::object(), all_but_candidates},
      {"array form with defaults", json::array(), all_but_candidates},
      {"candidates included", {{"includeCandidates", true}}, {"b2", "a1", "b1", "a3", "a2", "a4"}},
      {"only candidates, flag off", {{"statuses", {"candidate"}}, {"includeCandidates", false}}, {"b2", "a3"}},
      {"open only, flag has no effect", {{"statuses", {"open"}}, {"includeCandidates", true}}, {"a1", "b1"}},
      {"only empty entries: no status filter", {{"statuses", {"", ""}}}, all_but_candidates},
      {"empty entries dropped", {{"statuses", {"", "done"}}}, {"a2"}},
      {"duplicates and order of entries", {{"statuses", {"done", "open", "done"}}}, {"a1", "b1", "a2"}},
      {"statuses compare byte for byte", {{"statuses", {"Open", "done "}}}, {}},
      {"one kind", {{"kinds", {"todo"}}}, {"a1", "b1"}},
      {"kind of a candidate needs the flag", {{"kinds", {"hearing"}}}, {}},
      {"kind with candidates", {{"kinds", {"hearing", "deadline"}}, {"includeCandidates", true}}, {"b2", "a3", "a2"}},
      {"only empty kinds: no kind filter", {{"kinds", {""}}}, all_but_candidates},
      {"one case", {{"caseId", case_a_}}, {"a1", "a2", "a4"}},
      {"empty case id: every case", {{"caseId", ""}}, all_but_candidates},
      {"null case id: every case", {{"caseId", nullptr}}, all_but_candidates},
      {"unknown case", {{"caseId", "no-such-case"}}, {}},
      {"bounds are inclusive", {{"from", "2024-05-01T01:00:00.000Z"}, {"to", "2024-05-01T01:00:00.000Z"}}, {"a1", "b1"}},
      {"lower bound", {{"from", "2024-05-02T00:00:00.000Z"}, {"includeCandidates", true}}, {"a3", "a2", "a4"}},
      {"upper bound", {{"to", "2024-05-02T00:00:00.000Z"}, {"includeCandidates", true}}, {"b2", "a1", "b1", "a3"}},
      {"a month", {{"from", "2024-05-01T00:00:00.000Z"}, {"to", "2024-05-31T23:59:59.999Z"}}, {"a1", "b1", "a2"}},
      {"bounds compare as text", {{"from", "2024-05-02"}, {"to", "2024-05-03"}, {"includeCandidates", true}}, {"a3"}},
      {"empty and null bounds are off", {{"from", ""}, {"to", nullptr}}, all_but_candidates},
      {"everything at once",
       {{"caseId", case_a_},
        {"statuses", {"open", "done"}},
        {"kinds", {"deadline"}},
        {"from", "2024-05-01T00:00:00.000Z"}},
       {"a2"}},
      {"array form", json::array({case_b_, {"open"}, json::array(), nullptr, nullptr, false}), {"b1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(titles(c.filter), c.expected);
  }
}

// An archived case's tasks are still listed, and b2 can be confirmed there; once open, it shows
// without the candidates flag.
TEST_F(TaskListTest, ListsTasksOfArchivedCasesAndFollowsConfirmation) {
  testing::archive_case_row(workspace_, case_b_);
  EXPECT_EQ(titles({{"caseId", case_b_}, {"includeCandidates", true}}), (Titles{"b2", "b1"}));
  // The stored answer is replaced so that the equality check in titles() compares against the
  // confirmed record.
  tasks_["b2"] = workspace_.ok("task_confirm", {{"taskId", tasks_["b2"]["id"]}});
  EXPECT_EQ(titles({{"caseId", case_b_}}), (Titles{"b2", "b1"}));
}

TEST_F(TaskListTest, RefusesFiltersThatDoNotDecode) {
  // Refused shapes: null statuses, a non-string entry, kinds given as a string, a null flag, a
  // numeric bound, and a filter that is a bare string.
  for (const json& filter : {json({{"statuses", nullptr}}), json({{"statuses", {1}}}), json({{"kinds", "todo"}}),
                             json({{"includeCandidates", nullptr}}), json({{"from", 20240501}}), json("all")}) {
    SCOPED_TRACE(filter.dump());
    EXPECT_EQ(workspace_.call("task_list", {{"filter", filter}}).answer.kind, Answer::Kind::Rejected);
  }
}

TEST(TaskListEmpty, AnswersAnEmptyArray) {
  TestWorkspace workspace;
  // With no tasks at all, the answer text is exactly an empty JSON array.
  EXPECT_EQ(workspace.call("task_list", {{"filter", json::object()}}).answer.text, "[]");
}

}  // namespace
}  // namespace qinghe
