/*
 * Runs commands in process against a fresh workspace in a temporary folder, using the same handler
 * as the window, and wraps each reply for tests. The constructor prepares the workspace and each
 * call goes through call_text. ok and error add a failed expectation when the reply kind is not
 * the expected one.
 */
#include "support/command_harness.h"

#include "app/prepare_workspace.h"
#include "db/workspace_db.h"

namespace qinghe::testing {

std::string CallResult::error_code() const {
  // For a reply that is not an error, the raw text comes back in parentheses, so a test that
  // compares codes shows what arrived instead.
  if (answer.kind != Answer::Kind::Error) return "(" + answer.text + ")";
  return json().at("code").get<std::string>();
}

std::string CallResult::error_message() const {
  if (answer.kind != Answer::Kind::Error) return "(" + answer.text + ")";
  return json().at("message").get<std::string>();
}

// state_ takes its root from dir_. This works because dir_ is declared before state_, so it is
// built first.
TestWorkspace::TestWorkspace() : state_{dir_.join("workspace")} {
  auto prepared = prepare_workspace(state_.root);
  // If preparing fails, the test is marked failed but the constructor still returns. Later calls
  // then run against an unprepared root.
  if (!prepared) ADD_FAILURE() << prepared.error().display_text();
}

CallResult TestWorkspace::call_text(std::string_view name, std::string_view arguments_json) const {
  CallResult result;
  // When the handler gives no answer, handled stays false and the answer stays an empty Rejected.
  if (std::optional<Answer> answer = handle_command(name, arguments_json, &state_)) {
    result.handled = true;
    result.answer = std::move(*answer);
  }
  return result;
}

CallResult TestWorkspace::call(std::string_view name, const nlohmann::json& arguments) const {
  return call_text(name, arguments.dump());
}

nlohmann::json TestWorkspace::ok(std::string_view name, const nlohmann::json& arguments) const {
  const CallResult result = call(name, arguments);
  EXPECT_TRUE(result.ok()) << name << " " << arguments.dump() << " -> " << result.answer.text;
  // When the call did not succeed, a null json is returned so the test can go on after the failed
  // expectation.
  return result.ok() ? result.json() : nlohmann::json();
}

nlohmann::json TestWorkspace::error(std::string_view name, const nlohmann::json& arguments) const {
  const CallResult result = call(name, arguments);
  EXPECT_EQ(result.answer.kind, Answer::Kind::Error) << name << " " << arguments.dump() << " -> " << result.answer.text;
  return result.answer.kind == Answer::Kind::Error ? result.json() : nlohmann::json();
}

// Each call opens a new connection to the workspace database.
Connection TestWorkspace::db() const { return open_workspace_db(state_.root).value(); }

std::int64_t TestWorkspace::count(std::string_view sql) const {
  Connection connection = db();
  Statement statement = connection.prepare(sql).value();
  // The query must yield a row, and its first column is read as an integer.
  EXPECT_TRUE(statement.step().value());
  return statement.integer(0);
}

}  // namespace qinghe::testing
