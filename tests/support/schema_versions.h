#pragma once
// The schema versions that the tests of opening a workspace write and expect:
// this program's (kSchemaVersion) and a newer one, which it refuses.

#include <cstdint>
#include <string>

#include "db/schema.h"

namespace qinghe::testing {

inline constexpr std::int64_t kNewerSchemaVersion = kSchemaVersion + 1;

// The statement that marks a database as of `version`.
inline std::string set_schema_version(std::int64_t version) {
  return std::string(kSchemaVersionQuery) + " = " + std::to_string(version);
}

// How opening a database of kNewerSchemaVersion is refused.
inline std::string newer_database_refusal() {
  return "工作区数据库版本 " + std::to_string(kNewerSchemaVersion) + " 高于当前程序支持的 " +
         std::to_string(kSchemaVersion) + "，请升级青禾案簿后再打开";
}

}  // namespace qinghe::testing
