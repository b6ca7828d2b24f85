/*
 * Runs the same command frame as the responder-based dispatch but returns the answer as an
 * optional: empty for a name not in the command table, one Answer otherwise. Decoding is a single
 * call on the command entry that yields either the decoded arguments or an ArgumentRefusal.
 * argument_rejection turns that refusal into the plain rejection text. Needs says whether the
 * command takes nothing, the state only, or also a database connection.
 */
#include "commands/handle_command.h"

#include <nlohmann/json.hpp>

#include "commands/argument_text.h"
#include "commands/command_table.h"
#include "db/workspace_db.h"
#include "util/text.h"

namespace qinghe {
namespace {

Answer rejected(std::string text) { return {Answer::Kind::Rejected, std::move(text)}; }

// The plain text that names the command and the argument; `unreadable` says
// why the payload could not be parsed, when it could not.
Answer argument_rejection(std::string_view command, const ArgumentRefusal& refusal, std::string_view unreadable) {
  // Invalid breaks out to the shared text below the switch, which also serves any reason not
  // listed here.
  switch (refusal.reason) {
    case ArgumentRefusal::Reason::NotAnObject: {
      // An empty `unreadable` means the payload parsed, yet decode still refused it as not an
      // object.
      const std::string why = unreadable.empty() ? std::string("参数不是 JSON 对象") : std::string(unreadable);
      return rejected(format_text("命令 {} 的参数 {} 无法读取：{}", {command, refusal.key, why}));
    }
    case ArgumentRefusal::Reason::Missing: return rejected(format_text("命令 {} 缺少参数 {}", {command, refusal.key}));
    case ArgumentRefusal::Reason::Invalid: break;
  }
  return rejected(format_text("命令 {} 的参数 {} 无效：{}", {command, refusal.key, refusal.description}));
}

Answer error_answer(const AppError& error) { return {Answer::Kind::Error, error_to_ipc(error)}; }

Answer run_frame(const CommandSpec& command, const nlohmann::json& arguments, std::string_view unreadable,
                 const WorkspaceState* state) {
  // Any need other than Nothing requires the state, and this runs before decoding, so it decides
  // the answer first.
  if (command.needs != Needs::Nothing && state == nullptr)
    return rejected(format_text("命令 {} 无法取得工作区状态", {command.name}));

  auto decoded = command.decode(arguments);
  if (!decoded) return argument_rejection(command.name, decoded.error(), unreadable);

  std::optional<Connection> connection;
  // Database is not Nothing, so the check above guarantees `state` is non-null here.
  if (command.needs == Needs::Database) {
    auto opened = open_workspace_db(state->root);
    if (!opened) return error_answer(opened.error());
    connection.emplace(std::move(*opened));
  }

  Result<std::string> reply = [&]() -> Result<std::string> {
    // Bodies return errors as values; this only keeps a stray exception (an
    // allocation failure, a library that throws) from crossing the boundary.
    try {
      // Commands that do not need the database receive a null connection.
      return command.run(state, connection ? &*connection : nullptr, *decoded);
    } catch (const std::exception& error) {
      return AppError::internal(format_text("内部错误：{}", {error.what()}));
    }
  }();
  connection.reset();  // closed before the answer, whatever the outcome

  if (!reply) return error_answer(reply.error());
  return Answer{Answer::Kind::Value, std::move(*reply)};
}

}  // namespace

std::optional<Answer> handle_parsed_command(std::string_view name, const nlohmann::json& arguments,
                                            const WorkspaceState* state) {
  const CommandSpec* command = find_command(name);
  if (command == nullptr) return std::nullopt;
  return run_frame(*command, arguments, {}, state);
}

std::optional<Answer> handle_command(std::string_view name, std::string_view arguments_json,
                                     const WorkspaceState* state) {
  const CommandSpec* command = find_command(name);
  if (command == nullptr) return std::nullopt;
  auto parsed = parse_argument_text(arguments_json);
  // Unparsable text still runs the frame, with a null value. The reason reaches the answer only if
  // decode refuses that value as not an object.
  if (!parsed) return run_frame(*command, nlohmann::json(), "参数不是合法的 JSON（" + parsed.error() + "）", state);
  return run_frame(*command, *parsed, {}, state);
}

}  // namespace qinghe
