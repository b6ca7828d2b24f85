/*
 * Runs a named command from the command table through one frame and answers through the responder
 * once. The frame checks the state, decodes the arguments in table order, opens a connection only
 * when the command needs the database, runs the body and then closes the connection.
 * dispatch_command takes an already parsed object. invoke_handler_entry parses text first and, on
 * failure, passes a null value plus the reason. An unknown name returns false with no answer.
 */
#include "commands/dispatch.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "commands/argument_text.h"
#include "commands/command_table.h"
#include "db/workspace_db.h"
#include "util/text.h"

namespace qinghe {
namespace {

// Runs the frame for a known command; `unreadable` describes why the payload
// could not be parsed, when it could not.
Answer run_frame(const CommandSpec& command, const nlohmann::json& arguments, std::string_view unreadable,
                 const WorkspaceState* state) {
  // Checked before any argument, so a missing state outranks bad arguments.
  if (command.needs_state && state == nullptr)
    return {Answer::Kind::Rejected, fill("命令 {} 无法取得工作区状态", {command.name})};

  std::vector<ArgumentValue> values;
  values.reserve(command.arguments.size());
  for (const ArgumentSpec& argument : command.arguments) {
    // The test is made inside the loop, so the rejection names the first argument's key. A command
    // with no arguments never reaches it and runs whatever the payload was.
    if (!arguments.is_object()) {
      const std::string why = unreadable.empty() ? std::string("参数不是 JSON 对象") : std::string(unreadable);
      return {Answer::Kind::Rejected, fill("命令 {} 的参数 {} 无法读取：{}", {command.name, argument.key, why})};
    }
    // Keys the table does not list are never looked at.
    const auto found = arguments.find(argument.key);
    if (found == arguments.end())
      return {Answer::Kind::Rejected, fill("命令 {} 缺少参数 {}", {command.name, argument.key})};
    auto decoded = argument.decode(*found);
    if (!decoded)
      return {Answer::Kind::Rejected, fill("命令 {} 的参数 {} 无效：{}", {command.name, argument.key, decoded.error()})};
    values.push_back(std::move(*decoded));
  }

  // Opened only after every argument has decoded, so a rejected call never touches the database.
  std::optional<Connection> connection;
  if (command.needs_database) {
    auto opened = open_workspace_db(state->root);
    if (!opened) return {Answer::Kind::Error, error_to_ipc(opened.error())};
    connection.emplace(std::move(*opened));
  }

  Result<std::string> reply = [&]() -> Result<std::string> {
    // The decoded values are moved into the context, and the body gets a null connection when
    // needs_database is false.
    const CommandContext context(state, std::move(values), connection ? &*connection : nullptr);
    // Bodies return errors as values; this only keeps a stray exception (an
    // allocation failure, a library that throws) from crossing the boundary.
    try {
      return command.body(context);
    } catch (const std::exception& error) {
      return AppError::internal(fill("内部错误：{}", {error.what()}));
    }
  }();
  connection.reset();  // closed before the answer, whatever the outcome

  if (!reply) return {Answer::Kind::Error, error_to_ipc(reply.error())};
  return {Answer::Kind::Value, std::move(*reply)};
}

}  // namespace

bool dispatch_command(std::string_view name, const nlohmann::json& arguments, const WorkspaceState* state,
                      const Responder& respond) {
  const CommandSpec* command = find_command(name);
  if (command == nullptr) return false;
  respond(run_frame(*command, arguments, {}, state));
  return true;
}

bool invoke_handler_entry(std::string_view name, std::string_view arguments_json, const WorkspaceState* state,
                          const Responder& respond) {
  const CommandSpec* command = find_command(name);
  if (command == nullptr) return false;
  auto parsed = parse_argument_text(arguments_json);
  if (!parsed) {
    respond(run_frame(*command, nlohmann::json(), "参数不是合法的 JSON（" + parsed.error() + "）", state));
  } else {
    respond(run_frame(*command, *parsed, {}, state));
  }
  return true;
}

}  // namespace qinghe
