// Every fallible function of the program returns a Result, never the raw
// std::expected it is made of: only Result is [[nodiscard]], so only then does
// the build refuse a dropped failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qinghe {
namespace {

TEST(Result, NoSourceSpellsTheRawExpected) {
  const std::filesystem::path source = std::filesystem::path(QINGHE_SOURCE_DIR) / "src";
  const std::filesystem::path result_header = source / "util" / "result.h";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file() || entry.path() == result_header) continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      EXPECT_EQ(line.find("std::expected<"), std::string::npos)
          << entry.path().lexically_relative(source).string() << ":" << number << ": " << line;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qinghe
