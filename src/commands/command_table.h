#pragma once
// The 32 commands as data: the name, what the command needs before its body
// runs, and the body with its argument struct (the keys and the order in
// which the frame takes them).

#include <any>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "commands/argument_decoding.h"
#include "commands/workspace_state.h"
#include "db/connection.h"
#include "util/result.h"

namespace qinghe {

// What the frame prepares for a command beyond its arguments; it follows from
// the context type the body takes (command_body/context.h).
enum class Needs {
  Nothing,         // NoContext: no workspace state, no connection (material_preview)
  WorkspaceState,  // WorkspaceContext: the state, no connection (workspace_open)
  Database,        // DatabaseContext: the state and one connection (every other command)
};

struct CommandSpec {
  std::string_view name;
  Needs needs;
  // Decodes the argument object into the command's argument struct.
  Result<std::any, ArgumentRefusal> (*decode)(const nlohmann::json& payload);
  // The keys `decode` takes, in its order.
  std::vector<std::string_view> (*argument_keys)();
  // Runs the body on what `decode` made, in the context `needs` names.
  // REQUIRES: `state` is not null unless `needs` is Nothing; `connection` is
  // not null when `needs` is Database.
  Result<std::string> (*run)(const WorkspaceState* state, Connection* connection, const std::any& arguments);
};

// The command named exactly `name` (byte for byte), or null.
const CommandSpec* find_command(std::string_view name);
std::span<const CommandSpec> all_commands();

}  // namespace qinghe
