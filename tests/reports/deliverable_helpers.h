#pragma once
// Saving deliverables through report_save for the tests of this area.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"

namespace qinghe::testing {

// A valid report_save input for the case; `changes` replaces or adds keys.
inline nlohmann::json save_input(std::string_view case_id, const nlohmann::json& changes = nlohmann::json::object()) {
  nlohmann::json input = {{"caseId", case_id},
                          {"kind", "work_log"},
                          {"title", "办案日志 · 某某借款纠纷（2024-03-01 至 2024-03-31）"},
                          {"periodStart", "2024-02-29T16:00:00.000Z"},
                          {"periodEnd", "2024-03-31T15:59:59.999Z"},
                          {"body", "# 办案日志\n\n- 与委托人电话沟通"}};
  input.update(changes);
  return input;
}

// Saves and answers the Deliverable.
inline nlohmann::json save_deliverable(const TestWorkspace& workspace, std::string_view case_id,
                                       const nlohmann::json& changes = nlohmann::json::object()) {
  return workspace.ok("report_save", {{"input", save_input(case_id, changes)}});
}

}  // namespace qinghe::testing
