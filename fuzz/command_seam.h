#pragma once
// The one place where the fuzz target meets the command layer: everything
// else in the target speaks in names, argument text and answers.

#include <string_view>
#include <vector>

#include "commands/invoke.h"
#include "commands/workspace_state.h"

namespace qinghe::fuzzing {

struct SeamResult {
  bool handled = false;         // the name was one of the commands
  std::vector<Answer> answers;  // every answer given, in order (one is right)
};

// Runs one command as the window does: its name and its argument object as
// JSON text, on the workspace of `state`.
SeamResult run_command(std::string_view name, std::string_view arguments_json, const WorkspaceState& state);

// The names of all commands, in the command table's order.
std::vector<std::string_view> command_names();

}  // namespace qinghe::fuzzing
