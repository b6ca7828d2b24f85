#pragma once
#include <string>

namespace qinghe {

// The one piece of application state: the workspace root chosen at start-up.
// Set once by the setup hook and read by every command but material_preview.
struct WorkspaceState {
  std::string root;
};

}  // namespace qinghe
