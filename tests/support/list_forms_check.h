#pragma once
// The check that a list command, which runs its reference statement with the
// switched-on filters written out, lists what the reference statement lists.

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "support/command_harness.h"

namespace qinghe::testing {

// The ids (without their two-character tag) that the reference statement
// lists on `db` for one filter, its parameters made from the filter as the
// list's rules say.
using ReferenceIds = std::function<std::vector<std::string>(Connection& db, const nlohmann::json& filter)>;

// For each of `filters`, `command` must answer the ids `reference_ids` lists,
// in the same order, and every filter must list some record (a fixture that
// narrows a combination down to nothing would let any order pass). Checked
// in the workspace as the program makes it, without the planner's
// statistics, and again after ANALYZE, as a workspace may have them later.
void expect_lists_agree_with_reference(const TestWorkspace& workspace, std::string_view command,
                                       const std::vector<nlohmann::json>& filters, const ReferenceIds& reference_ids);

// Every combination of `filter_count` filters on and off, each as
// `filter_of(mask, turn)` writes it (filter i is on when bit i of `mask` is
// set). `turn` counts the combinations, so that a filter that is off comes in
// another of the forms that switch it off from one combination to the next.
std::vector<nlohmann::json> every_combination_of_filters(unsigned filter_count,
                                                         nlohmann::json (*filter_of)(unsigned mask, unsigned turn));

// The text under `key`, or "" when the key is absent or holds no text.
std::string text_or_empty(const nlohmann::json& filter, const char* key);

// Puts an optional text filter into `filter`: `value` under `key` when it is
// on; when it is off, by `turn`, each of the forms that switch it off in
// turn: the key absent, "" or null.
void put_optional_text(nlohmann::json& filter, const char* key, bool on, const char* value, std::size_t turn);

}  // namespace qinghe::testing
