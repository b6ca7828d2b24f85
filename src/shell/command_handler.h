#pragma once
// How the shell reaches the commands: the run sequence registers one handler,
// and the bridge calls it on the command worker, once per command the page
// invokes. No GTK type appears here.

#include <functional>
#include <optional>
#include <string_view>

#include "commands/answer.h"
#include "commands/workspace_state.h"

namespace qinghe::shell {

// Runs one command to its answer; none when it does not know the name.
// `state` is null until the setup hook has registered the workspace.
using CommandHandler = std::function<std::optional<Answer>(std::string_view name, std::string_view arguments_json,
                                                           const WorkspaceState* state)>;

}  // namespace qinghe::shell
