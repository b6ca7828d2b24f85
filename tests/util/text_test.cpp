#include "util/text.h"

#include <gtest/gtest.h>

#include "util/checks.h"

namespace qinghe {
namespace {

TEST(Trim, RemovesEveryUnicodeWhiteSpaceAtTheEdgesOnly) {
  struct Case {
    std::string_view input;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"  word  ", "word"},
      {"\t\n\v\f\r word \r\n", "word"},
      {"\u3000\u00a0\u2028 a b \u205f\u202f\u1680\u0085", "a b"},
      {"\u2000\u200a中 文\u2009", "中 文"},
      {"\u200bword", "\u200bword"},   // zero-width space is not White_Space
      {"   ", ""},
      {"", ""},
      {"\xff  ", "\xff"},             // invalid bytes are kept
      {"  \xe3\x80", "\xe3\x80"},     // a truncated U+3000 is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_view(c.input), c.trimmed) << c.input;
  EXPECT_EQ(trim_end_view("  a \u3000\n"), "  a");
}

TEST(Fill, ReplacesPlaceholdersInOrder) {
  EXPECT_EQ(format_text("{}不在允许范围内：{}", {"当事人角色", "Client "}), "当事人角色不在允许范围内：Client ");
  EXPECT_EQ(format_text("{} and {}", {"only"}), "only and {}");
  EXPECT_EQ(format_text("none", {"x"}), "none");
}

TEST(Utf8, ValidityAndReplacement) {
  EXPECT_TRUE(is_valid_utf8("青禾 ok"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));       // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));   // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));
  EXPECT_EQ(to_valid_utf8("a\xffz"), "a\ufffdz");
  EXPECT_EQ(count_code_points("青禾a"), 3u);
}

TEST(RequiredText, TrimsOrRefusesWithTheLabel) {
  EXPECT_EQ(required_text("姓名或名称", "  张三 \u3000").value(), "张三");
  auto empty = required_text("姓名或名称", " \u3000\t");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().display_text(), "姓名或名称不能为空");
  EXPECT_EQ(empty.error().kind(), AppError::Kind::Validation);
}

TEST(CheckAllowed, MatchesBytesExactly) {
  constexpr std::string_view kRoles[] = {"client", "opponent", "court"};
  EXPECT_TRUE(check_allowed("当事人角色", "court", kRoles).has_value());
  for (const std::string_view refused : {"Court", "court ", " client", ""}) {
    auto result = check_allowed("当事人角色", refused, kRoles);
    ASSERT_FALSE(result.has_value()) << refused;
    EXPECT_EQ(result.error().display_text(), "当事人角色不在允许范围内：" + std::string(refused));
  }
}

}  // namespace
}  // namespace qinghe
