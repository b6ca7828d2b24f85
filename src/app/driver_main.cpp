// qinghe-driver: one JSON request a line in, one JSON answer a line out,
// through the same command handler as the window. The road for black-box
// tests and benchmarks; built with the tests, never installed.
//
//   in:  {"command": NAME, "args": VALUE}          ("args" may be absent)
//   out: {"ok": REPLY} | {"error": {"code": C, "message": M}}
//        | {"rejected": TEXT} | {"unhandled": NAME}

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/prepare_workspace.h"
#include "commands/argument_text.h"
#include "commands/handle_command.h"
#include "util/json_writer.h"

namespace {

using namespace qinghe;

std::string answer_line(const Answer& answer) {
  JsonWriter out;
  out.begin_object();
  switch (answer.kind) {
    case Answer::Kind::Value: out.key("ok").raw(answer.text); break;
    case Answer::Kind::Error: out.key("error").raw(answer.text); break;
    case Answer::Kind::Rejected: out.key("rejected").string(answer.text); break;
  }
  out.end_object();
  return out.take();
}

std::string handle_line(const std::string& line, const WorkspaceState& state) {
  auto request = parse_argument_text(line);
  if (!request) return answer_line({Answer::Kind::Rejected, "请求不是合法的 JSON：" + request.error()});
  const auto command = request->find("command");
  if (!request->is_object() || command == request->end() || !command->is_string())
    return answer_line({Answer::Kind::Rejected, "请求缺少字符串键 command"});
  const auto& name = command->get_ref<const std::string&>();
  const auto args = request->find("args");
  static const nlohmann::json kNoArguments = nlohmann::json::object();
  const nlohmann::json& arguments = args == request->end() ? kNoArguments : *args;

  if (const std::optional<Answer> answer = handle_parsed_command(name, arguments, &state)) return answer_line(*answer);
  JsonWriter unhandled;
  unhandled.begin_object().field("unhandled", name).end_object();
  return unhandled.take();
}

}  // namespace

int main() {
  const auto root = workspace_root_from_environment(std::getenv("QINGHE_WORKSPACE"));
  if (!root) {
    std::fprintf(stderr, "qinghe-driver: QINGHE_WORKSPACE must name the workspace folder\n");
    return 1;
  }
  // The state keeps the start-up's connection open until the driver ends, as
  // the window's does.
  const auto state = start_workspace(*root);
  if (!state) {
    std::fprintf(stderr, "qinghe-driver: %s\n", state.error().display_text().c_str());
    return 1;
  }
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::cout << handle_line(line, *state) << '\n' << std::flush;
  }
  return 0;
}
