#pragma once
// The one answer a command gives: what the window hands back to the page and
// the driver writes as a line.

#include <string>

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

}  // namespace qinghe
