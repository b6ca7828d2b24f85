#pragma once
#include <cstdint>
#include <string_view>

namespace qinghe {

inline constexpr std::int64_t kSchemaVersion = 1;
// Reads the database's schema version; with " = N" appended, sets it.
inline constexpr std::string_view kSchemaVersionQuery = "PRAGMA user_version";

// Schema version 1 as one batch: eight tables and thirteen named indexes.
extern const std::string_view kSchemaScript;

}  // namespace qinghe
