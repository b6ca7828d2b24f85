#pragma once
#include <string>

namespace qinghe {

// A random version-4 UUID, 36 lower-case characters in 8-4-4-4-12 groups.
// When the operating system's random source fails, the process stops with a
// diagnostic: no id is ever made from other bits.
std::string new_id();

}  // namespace qinghe
