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
      {"\u200bword", "\u200bword"},  // zero-width space is not White_Space
      {"   ", ""},
      {"", ""},
      {"\xff  ", "\xff"},          // invalid bytes are kept
      {"  \xe3\x80", "\xe3\x80"},  // a truncated U+3000 is not white space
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
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));
  EXPECT_EQ(to_valid_utf8("a\xffz"), "a\ufffdz");
  EXPECT_EQ(count_code_points("青禾a"), 3u);
}

// Each unit: its value and length when well formed; for bytes that are not,
// U+FFFD and the lead plus the bytes that could still have continued it.
TEST(Utf8, DecodesOneUnitAtATime) {
  struct Case {
    std::string_view bytes;
    char32_t code_point;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"a", U'a', 1, true},
      {"\xc3\xa9", U'\u00e9', 2, true},
      {"青", U'青', 3, true},
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4, true},
      {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4, true},
      {"\xef\xbf\xbe", 0xFFFE, 3, true},
      {"\xff", 0xFFFD, 1, false},              // never a lead byte
      {"\x80", 0xFFFD, 1, false},              // a lone continuation byte
      {"\xc0\xaf", 0xFFFD, 1, false},          // overlong
      {"\xe0\x80\x80", 0xFFFD, 1, false},      // overlong: second byte out of range
      {"\xed\xa0\x80", 0xFFFD, 1, false},      // surrogate
      {"\xf4\x90\x80\x80", 0xFFFD, 1, false},  // above U+10FFFF
      {"\xe9\x9d", 0xFFFD, 2, false},          // cut short by the end
      {"\xe9\x9dz", 0xFFFD, 2, false},         // cut short by ASCII
      {"\xf0\x9f\x98z", 0xFFFD, 3, false},
  };
  for (const Case& c : cases) {
    const Utf8Unit unit = decode_utf8(c.bytes, 0);
    EXPECT_EQ(unit.code_point, c.code_point) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(unit.length, c.length) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(unit.valid, c.valid) << ::testing::PrintToString(c.bytes);
  }
  // Walking by code point replaces each invalid byte on its own.
  std::size_t i = 0;
  EXPECT_EQ(next_code_point("\xe9\x9dz", i), 0xFFFDu);
  EXPECT_EQ(i, 1u);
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
