#pragma once
// The seam between the window (or the driver) and the command layer: one
// command name and its argument object in, exactly one answer out, or none
// when the name is none of the 32 commands.
//
// The frame of a known command: look up the state, take the arguments in
// table order, open one connection, run the body, close the connection,
// answer. The earliest failing step decides the answer.

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "commands/answer.h"
#include "commands/workspace_state.h"

namespace qinghe {

// Runs one command. `state` is null when no workspace state exists (only
// material_preview runs without it). `arguments_json` is the page's argument
// object as JSON text; text that is not JSON is rejected with a plain text.
// None, and nothing run, for an unknown command name.
std::optional<Answer> handle_command(std::string_view name, std::string_view arguments_json,
                                     const WorkspaceState* state);

// The same with the argument object already parsed.
std::optional<Answer> handle_parsed_command(std::string_view name, const nlohmann::json& arguments,
                                            const WorkspaceState* state);

}  // namespace qinghe
