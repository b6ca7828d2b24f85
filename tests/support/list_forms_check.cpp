/*
 * Checks list commands against hand-written reference statements. It builds each on/off
 * combination of filters, then runs the command through the workspace for every filter and
 * compares its ids, in order, with those the reference lists on the same connection. The
 * comparison runs twice, before and after ANALYZE, because statistics can lead SQLite's planner to
 * another plan.
 */
#include "support/list_forms_check.h"

#include <gtest/gtest.h>

namespace qinghe::testing {
namespace {

void expect_every_filter_agrees(const TestWorkspace& workspace, std::string_view command,
                                const std::vector<nlohmann::json>& filters, const ReferenceIds& reference_ids) {
  Connection db = workspace.db();
  for (const nlohmann::json& filter : filters) {
    SCOPED_TRACE(filter.dump());
    const std::vector<std::string> expected = reference_ids(db, filter);
    EXPECT_FALSE(expected.empty()) << "the fixture lists nothing for this filter";
    EXPECT_EQ(ids_of(workspace.ok(command, {{"filter", filter}})), expected);
  }
}

}  // namespace

std::vector<nlohmann::json> every_combination_of_filters(unsigned filter_count,
                                                         nlohmann::json (*filter_of)(unsigned mask, unsigned turn)) {
  std::vector<nlohmann::json> filters;
  // mask runs from 0 to 2^filter_count - 1, so 3 filters give 8 combinations; turn is handed the
  // same value as mask.
  for (unsigned mask = 0; mask < 1u << filter_count; ++mask) filters.push_back(filter_of(mask, mask));
  return filters;
}

void expect_lists_agree_with_reference(const TestWorkspace& workspace, std::string_view command,
                                       const std::vector<nlohmann::json>& filters, const ReferenceIds& reference_ids) {
  ASSERT_FALSE(filters.empty());
  {
    SCOPED_TRACE("without the planner's statistics");
    expect_every_filter_agrees(workspace, command, filters, reference_ids);
  }
  // ANALYZE stores the statistics in this workspace's database, so the second pass and any later
  // use of the workspace plan with them.
  run_sql(workspace, "ANALYZE");
  SCOPED_TRACE("with the planner's statistics");
  expect_every_filter_agrees(workspace, command, filters, reference_ids);
}

std::string text_or_empty(const nlohmann::json& filter, const char* key) {
  return filter.contains(key) && filter[key].is_string() ? filter[key].get<std::string>() : "";
}

void put_optional_text(nlohmann::json& filter, const char* key, bool on, const char* value, std::size_t turn) {
  // turn % 3 == 0 leaves the key absent; turns 3, 4 and 5 give absent, "" and null.
  if (on)
    filter[key] = value;
  else if (turn % 3 == 1)
    filter[key] = "";
  else if (turn % 3 == 2)
    filter[key] = nullptr;
}

}  // namespace qinghe::testing
