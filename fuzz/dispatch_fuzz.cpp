// Fuzz target: one input is a command name, a line feed, and the argument
// text, run through the window's command handler on a private workspace. Every
// handled call must answer with a well-formed answer.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/prepare_workspace.h"
#include "commands/command_table.h"
#include "commands/handle_command.h"

namespace {

using namespace qinghe;

// The workspace comes from QINGHE_FUZZ_WORKSPACE (made once by the fuzzing
// script, since AFL++'s GCC mode starts every run from the beginning), or a
// fresh one under $TMPDIR. No opener may really start while fuzzing: PATH
// points at an empty folder, so every spawn fails with its Internal error.
const WorkspaceState& fuzz_workspace() {
  static const WorkspaceState state = [] {
    std::string base;
    if (const char* given = std::getenv("QINGHE_FUZZ_WORKSPACE"); given && *given) {
      base = given;
    } else {
      const char* tmp = std::getenv("TMPDIR");
      base = std::string(tmp && *tmp ? tmp : "/tmp") + "/qinghe-fuzz-XXXXXX";
      if (mkdtemp(base.data()) == nullptr) std::abort();
    }
    const std::string no_programs = base + "/no-programs";
    mkdir(no_programs.c_str(), 0700);
    setenv("PATH", no_programs.c_str(), 1);
    WorkspaceState workspace{base + "/workspace"};
    if (!prepare_workspace(workspace.root)) std::abort();
    return workspace;
  }();
  return state;
}

void check_answer(const Answer& answer) {
  switch (answer.kind) {
    case Answer::Kind::Value:
      if (!nlohmann::json::accept(answer.text)) std::abort();
      break;
    case Answer::Kind::Error: {
      const auto error = nlohmann::json::parse(answer.text);
      if (error.size() != 2 || !error.at("code").is_string() || !error.at("message").is_string()) std::abort();
      break;
    }
    case Answer::Kind::Rejected:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Paths into the kernel's pseudo files could name endless "regular" files.
  if (input.find("/proc") != std::string_view::npos || input.find("/sys") != std::string_view::npos) return 0;
  const std::size_t newline = input.find('\n');
  std::string_view name;
  std::string_view arguments;
  if (newline == std::string_view::npos) {
    const auto commands = all_commands();
    name = size > 0 ? commands[data[0] % commands.size()].name : commands[0].name;
    arguments = size > 0 ? input.substr(1) : input;
  } else {
    name = input.substr(0, newline);
    arguments = input.substr(newline + 1);
  }
  if (const std::optional<Answer> answer = handle_command(name, arguments, &fuzz_workspace())) check_answer(*answer);
  return 0;
}
