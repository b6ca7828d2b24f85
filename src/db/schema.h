#pragma once
#include <cstdint>
#include <string_view>

namespace qinghe {

inline constexpr std::int64_t kSchemaVersion = 1;

// Schema version 1 as one batch: eight tables and thirteen named indexes.
extern const std::string_view kSchemaScript;

}  // namespace qinghe
