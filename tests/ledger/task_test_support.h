#pragma once
// Small helpers shared by the task tests: a valid task input with overrides,
// and tasks made through the commands themselves.

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "support/command_harness.h"
#include "support/fixtures.h"

namespace qinghe::testing {

// A complete, valid TaskInput of `case_id`; `overrides` replace or add keys
// (a key set to the text "<absent>" is removed).
inline nlohmann::json task_input(std::string_view case_id, const nlohmann::json& overrides = nlohmann::json::object()) {
  nlohmann::json input = {{"caseId", case_id},
                          {"kind", "todo"},
                          {"title", "提交补充证据"},
                          {"dueAt", "2024-05-01T09:00:00+08:00"}};
  for (const auto& [key, value] : overrides.items()) {
    if (value == "<absent>")
      input.erase(key);
    else
      input[key] = value;
  }
  return input;
}

inline nlohmann::json create_task(const TestWorkspace& workspace, std::string_view case_id,
                                  const nlohmann::json& overrides = nlohmann::json::object()) {
  return workspace.ok("task_create", {{"input", task_input(case_id, overrides)}});
}

inline nlohmann::json set_status(const TestWorkspace& workspace, const nlohmann::json& task, std::string_view status) {
  return workspace.ok("task_set_status", {{"taskId", task["id"]}, {"status", status}});
}

// The stored task as task_list answers it (candidates included).
inline nlohmann::json stored_task(const TestWorkspace& workspace, const nlohmann::json& task) {
  const auto all = workspace.ok("task_list", {{"filter", {{"includeCandidates", true}}}});
  for (const auto& item : all)
    if (item["id"] == task["id"]) return item;
  return nullptr;
}

inline void archive_case_row(const TestWorkspace& workspace, std::string_view case_id) {
  Connection db = workspace.db();
  Statement archive = db.prepare("UPDATE cases SET status = 'archived' WHERE id = ?1").value();
  archive.bind(1, case_id);
  EXPECT_TRUE(archive.run().has_value());
}

// Lets the millisecond clock move on, so that a later timestamp differs.
inline void let_the_clock_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

}  // namespace qinghe::testing
