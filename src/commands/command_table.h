#pragma once
// The 32 commands as data: name, whether the workspace state is looked up,
// the arguments in the order they are taken, whether a connection is opened,
// and the body.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "commands/command_bodies.h"

namespace qinghe {

struct ArgumentSpec {
  std::string_view key;
  std::expected<ArgumentValue, std::string> (*decode)(const nlohmann::json& value);
};

struct CommandSpec {
  std::string_view name;
  bool needs_state;
  std::span<const ArgumentSpec> arguments;
  bool needs_database;
  bodies::Body body;
};

// The command named exactly `name` (byte for byte), or null.
const CommandSpec* find_command(std::string_view name);
std::span<const CommandSpec> all_commands();

}  // namespace qinghe
