#pragma once
// Small helpers shared by the ledger's command tests (run_sql, key_order
// and ids_of, which the other areas use too, are in support/command_harness.h).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"

namespace qinghe::testing {

// `object` with `key` set to `value`: one input varied from a valid one.
inline nlohmann::json with(nlohmann::json object, const std::string& key, const nlohmann::json& value) {
  object[key] = value;
  return object;
}

}  // namespace qinghe::testing
