#include "commands/invoke.h"

namespace qinghe {

// Placeholder until the command table exists: no name is handled yet.
bool invoke_handler_entry(std::string_view, std::string_view, const WorkspaceState*, const Responder&) {
  return false;
}

}  // namespace qinghe
