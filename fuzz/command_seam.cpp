/*
 * Adapts the command table to the fuzz target. run_command gathers every answer the handler entry
 * emits into a SeamResult, together with whether the name was handled. command_names lists the
 * table's names.
 */
#include "command_seam.h"

#include "commands/command_table.h"

namespace qinghe::fuzzing {

SeamResult run_command(std::string_view name, std::string_view arguments_json, const WorkspaceState& state) {
  SeamResult result;
  result.handled = invoke_handler_entry(name, arguments_json, &state,
                                        [&](Answer answer) { result.answers.push_back(std::move(answer)); });
  return result;
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const CommandSpec& command : all_commands()) names.push_back(command.name);
  return names;
}

}  // namespace qinghe::fuzzing
