#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qinghe {

// The length of every id new_id() makes.
inline constexpr std::size_t kRecordIdLength = 36;

// A random version-4 UUID, 36 lower-case characters in 8-4-4-4-12 groups.
// When the operating system's random source fails, the process stops with a
// diagnostic: no id is ever made from other bits.
std::string new_id();

// Whether `text` has the form new_id() writes: 36 characters, lower-case
// hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
bool is_record_id(std::string_view text);

}  // namespace qinghe
