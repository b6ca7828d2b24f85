#pragma once
// In-process road to the command layer for tests: a fresh workspace in a
// temporary folder and calls through the same command handler as the window.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/handle_command.h"
#include "db/connection.h"
#include "support/temp_dir.h"

namespace qinghe::testing {

struct CallResult {
  bool handled = false;
  Answer answer{Answer::Kind::Rejected, {}};

  bool ok() const { return handled && answer.kind == Answer::Kind::Value; }
  // The reply value (ok) or the error object (error reply), parsed.
  nlohmann::json json() const { return nlohmann::json::parse(answer.text); }
  std::string error_code() const;
  std::string error_message() const;
};

class TestWorkspace {
 public:
  TestWorkspace();
  const std::string& root() const { return state_.root; }
  const WorkspaceState& state() const { return state_; }
  std::string path(std::string_view name) const { return dir_.join(name); }

  // Calls `name` with the argument object given as JSON text.
  CallResult call_text(std::string_view name, std::string_view arguments_json = "{}") const;
  CallResult call(std::string_view name, const nlohmann::json& arguments = nlohmann::json::object()) const;
  // The reply of a call that must succeed (fails the test otherwise).
  nlohmann::json ok(std::string_view name, const nlohmann::json& arguments = nlohmann::json::object()) const;
  // The error object of a call that must fail with an error reply.
  nlohmann::json error(std::string_view name, const nlohmann::json& arguments) const;

  // A direct connection for fixtures and for checking what was stored.
  Connection db() const;
  std::int64_t count(std::string_view sql) const;

 private:
  TempDir dir_;
  WorkspaceState state_;
};

// Runs SQL that must succeed on the workspace's database (fixtures, and
// rewinding stored times so that a later write visibly moves them).
inline void run_sql(const TestWorkspace& workspace, std::string_view sql) {
  auto status = workspace.db().execute(sql);
  ASSERT_TRUE(status.has_value()) << status.error().display_text() << "\n" << sql;
}

// The `id` values of a list reply, in order.
inline std::vector<std::string> ids_of(const nlohmann::json& list) {
  std::vector<std::string> ids;
  for (const auto& item : list) ids.push_back(item.at("id").get<std::string>());
  return ids;
}

// The keys of a reply object in the order they were written.
inline std::vector<std::string> key_order(std::string_view reply_text) {
  const nlohmann::ordered_json object = nlohmann::ordered_json::parse(reply_text);
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace qinghe::testing
