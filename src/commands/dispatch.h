#pragma once
// The command frame. For a known name: look up the state, take the arguments
// in table order, open one connection, run the body, close the connection,
// answer once. The earliest failing step decides the answer.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "commands/invoke.h"

namespace qinghe {

// As invoke_handler_entry, with the arguments already parsed.
bool dispatch_command(std::string_view name, const nlohmann::json& arguments, const WorkspaceState* state,
                      const Responder& respond);

}  // namespace qinghe
