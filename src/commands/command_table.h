#pragma once
// The 32 commands as data: the name, what the command needs before its body
// runs, and the body with its argument struct (the keys and the order in
// which the frame takes them).

#include <any>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "commands/argument_decoding.h"
#include "commands/command_context.h"
#include "util/result.h"

namespace qinghe {

// What the frame prepares for a command beyond its arguments.
enum class Needs {
  Nothing,         // no workspace state, no connection (material_preview)
  WorkspaceState,  // the state, no connection (workspace_open)
  Database,        // the state and one connection (every other command)
};

struct CommandSpec {
  std::string_view name;
  Needs needs;
  // Decodes the argument object into the command's argument struct.
  std::expected<std::any, ArgumentRefusal> (*decode)(const nlohmann::json& payload);
  // Runs the body on what `decode` made.
  Result<std::string> (*run)(const CommandContext& context, const std::any& arguments);
};

// The command named exactly `name` (byte for byte), or null.
const CommandSpec* find_command(std::string_view name);
std::span<const CommandSpec> all_commands();

}  // namespace qinghe
