#include "util/ids.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace qinghe {
namespace {

TEST(NewId, VersionFourLowerCaseAndUnique) {
  const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = new_id();
    ASSERT_TRUE(std::regex_match(id, pattern)) << id;
    ASSERT_TRUE(seen.insert(id).second) << id;
  }
}

}  // namespace
}  // namespace qinghe
