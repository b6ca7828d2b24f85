#pragma once
// Small helpers shared by the ledger's command tests.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"

namespace qinghe::testing {

// Runs SQL that must succeed on the workspace's database (fixtures, and
// rewinding stored times so that a later write visibly moves them).
inline void run_sql(const TestWorkspace& workspace, std::string_view sql) {
  auto status = workspace.db().execute(sql);
  ASSERT_TRUE(status.has_value()) << status.error().display_text() << "\n" << sql;
}

// The keys of a reply object in the order they were written.
inline std::vector<std::string> key_order(std::string_view reply_text) {
  const nlohmann::ordered_json object = nlohmann::ordered_json::parse(reply_text);
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The `id` values of a list reply, in order.
inline std::vector<std::string> ids_of(const nlohmann::json& list) {
  std::vector<std::string> ids;
  for (const auto& item : list) ids.push_back(item.at("id").get<std::string>());
  return ids;
}

}  // namespace qinghe::testing
