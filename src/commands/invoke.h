#pragma once
// The seam between the window (or the driver) and the command layer. The
// caller hands over one command name, its argument object as JSON text and a
// responder; the layer answers through the responder exactly once, or returns
// false without answering when the name is none of the 32 commands.

#include <functional>
#include <string>
#include <string_view>

#include "commands/workspace_state.h"

namespace qinghe {

struct Answer {
  enum class Kind {
    Value,     // `text` is the reply value as JSON text
    Error,     // `text` is the ErrorReply object {"code":…,"message":…} as JSON text
    Rejected,  // `text` is a plain-text rejection (not JSON)
  };
  Kind kind;
  std::string text;
};

using Responder = std::function<void(Answer)>;

// Runs one command. `state` is null when no workspace state exists (only
// material_preview runs without it). `arguments_json` is the page's argument
// object as JSON text; text that is not JSON is rejected with a plain text.
// Returns false, without answering, for an unknown command name.
bool invoke_handler_entry(std::string_view name, std::string_view arguments_json, const WorkspaceState* state,
                          const Responder& respond);

}  // namespace qinghe
