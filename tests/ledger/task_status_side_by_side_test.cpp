// A task's status changed by two programs at once.

#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/command_harness.h"
#include "support/driver_process.h"
#include "support/fixtures.h"

namespace qinghe {
namespace {

using nlohmann::json;
using testing::DriverProcess;
using testing::TestWorkspace;

constexpr std::string_view kOnlyCandidatesConfirm = "只有候选待办需要确认";

bool refused_as(const json& answer, std::string_view message) {
  return answer.contains("error") && answer["error"]["code"] == "conflict" && answer["error"]["message"] == message;
}

// What an answer says, shortly: the task's status, or the error's message.
std::string said(const json& answer) {
  if (answer.contains("ok")) return "ok " + answer["ok"]["status"].get<std::string>();
  return answer.contains("error") ? answer["error"]["message"].get<std::string>() : answer.dump();
}

// One program confirms a candidate and then marks it done while another
// confirms the same candidate. Whatever the interleaving, the changes must
// follow the state table from the state each finds: exactly one confirmation
// succeeds, the other is refused, and the task ends done with its completion
// time. A confirmation that read "candidate" before the other program's
// confirm and wrote "open" after its "done" would undo an acknowledged change.
TEST(TaskStatusSideBySide, AConfirmationNeverUndoesADoneThatAnotherProgramAcknowledged) {
  constexpr int kRounds = 60;
  TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  std::vector<std::string> task_ids;
  for (int round = 0; round < kRounds; ++round) {
    const json input = {{"caseId", case_id},
                        {"kind", "todo"},
                        {"title", "候选待办 " + std::to_string(round)},
                        {"dueAt", "2024-04-01T01:00:00.000Z"},
                        {"source", "ai_candidate"}};
    task_ids.push_back(workspace.ok("task_create", {{"input", input}})["id"]);
  }
  const auto confirm = [](const std::string& id) {
    return json{{"command", "task_confirm"}, {"args", {{"taskId", id}}}}.dump();
  };
  const auto mark_done = [](const std::string& id) {
    return json{{"command", "task_set_status"}, {"args", {{"taskId", id}, {"status", "done"}}}}.dump();
  };

  std::vector<json> first_confirms(kRounds), first_dones(kRounds), second_confirms(kRounds);
  std::string failure;
  {
    DriverProcess first(workspace.root());
    DriverProcess second(workspace.root());
    for (int round = 0; round < kRounds; ++round) {
      std::latch go(2);
      std::thread other([&] {
        go.arrive_and_wait();
        second_confirms[round] = json::parse(second.request(confirm(task_ids[round])));
      });
      go.arrive_and_wait();
      first_confirms[round] = json::parse(first.request(confirm(task_ids[round])));
      first_dones[round] = json::parse(first.request(mark_done(task_ids[round])));
      other.join();
    }
  }

  std::vector<std::string> wrong;
  const json tasks = workspace.ok("task_list", {{"filter", {{"caseId", case_id}, {"includeCandidates", true}}}});
  std::map<std::string, json> by_id;
  for (const json& task : tasks) by_id[task["id"]] = task;
  for (int round = 0; round < kRounds; ++round) {
    const json& a = first_confirms[round];
    const json& b = second_confirms[round];
    const bool one_confirmed = (a.contains("ok") && refused_as(b, kOnlyCandidatesConfirm)) ||
                               (b.contains("ok") && refused_as(a, kOnlyCandidatesConfirm));
    const json& task = by_id[task_ids[round]];
    const bool ends_done = first_dones[round].contains("ok") && task["status"] == "done" &&
                           task["completedAt"].is_string();
    if (!one_confirmed || !ends_done) {
      wrong.push_back("round " + std::to_string(round) + ": confirms " + said(a) + " / " + said(b) + ", done " +
                      said(first_dones[round]) + ", ends " + task["status"].dump() + " completed " +
                      task["completedAt"].dump());
    }
  }
  EXPECT_EQ(wrong, std::vector<std::string>{}) << wrong.size() << " of " << kRounds << " rounds";
}

}  // namespace
}  // namespace qinghe
