#pragma once
// What a command body is given besides its arguments: the workspace root and
// the command's one connection, as far as the command table says the command
// needs them.

#include <string>

#include "commands/workspace_state.h"
#include "db/connection.h"

namespace qinghe {

class CommandContext {
 public:
  CommandContext(const WorkspaceState* state, Connection* connection) : state_(state), connection_(connection) {}

  // Commands that need the workspace state (all but material_preview).
  const std::string& root() const { return state_->root; }
  // Commands that need the database (all but workspace_open and material_preview).
  Connection& db() const { return *connection_; }

 private:
  const WorkspaceState* state_;
  Connection* connection_;
};

}  // namespace qinghe
