#pragma once
// The name of one kind of file that the program writes for a while and
// deletes again: a fixed prefix, a fresh record id and a fixed suffix. Each
// kind is declared once, beside the code that writes it; the start-up sweep
// recognises what a crash left behind by the same declaration, so the two
// never drift apart.

#include <string>
#include <string_view>

namespace qinghe {

struct TemporaryName {
  std::string_view prefix;
  std::string_view suffix;

  // "{prefix}{id}{suffix}".
  std::string with_id(std::string_view id) const;
  // Whether `name` is exactly the prefix, an id of new_id()'s form and the
  // suffix: a name the program made, never one that merely looks alike.
  bool matches(std::string_view name) const;
};

}  // namespace qinghe
