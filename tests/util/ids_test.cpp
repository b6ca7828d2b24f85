/*
 * Checks that new_id yields lower-case version 4 UUID text and that 2000 calls give no repeat.
 */
#include "util/ids.h"

#include <gtest/gtest.h>

#include <set>

namespace qinghe {
namespace {

TEST(NewId, VersionFourLowerCaseAndUnique) {
  // 8-4-4-4-12 lower-case hex, version 4, variant 10.
  const auto well_formed = [](const std::string& id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
      const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
      if (hyphen != (id[i] == '-')) return false;
      if (!hyphen && !((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'))) return false;
    }
    // Index 14 is the version digit; index 19 opens the fourth group, whose top bits 10 allow only
    // 8, 9, a or b.
    return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
  };
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = new_id();
    ASSERT_TRUE(well_formed(id)) << id;
    ASSERT_TRUE(seen.insert(id).second) << id;
  }
}

}  // namespace
}  // namespace qinghe
