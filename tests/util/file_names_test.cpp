/*
 * Tests safe_file_name, which turns any path or byte string into a single usable file name. It
 * keeps the last path part, puts underscores for forbidden or control characters, trims dots and
 * spaces, falls back to a default name, and caps the length in characters and in bytes.
 */
#include "util/file_names.h"

#include <gtest/gtest.h>

#include "util/text.h"

namespace qinghe {
namespace {

std::string repeat(std::string_view unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.append(unit);
  return out;
}

TEST(SafeFileName, CharacterRules) {
  struct Case {
    std::string input;
    std::string name;
  };
  const Case cases[] = {
      {"/home/lawyer/案卷/起诉状.pdf", "起诉状.pdf"},
      {"docs/a/b/", "b"},
      {"docs/./b/.", "b"},
      {"C:\\Users\\me\\证据.docx", "C__Users_me_证据.docx"},
      {"a:b*c?d\"e<f>g|h.txt", "a_b_c_d_e_f_g_h.txt"},
      {"\tname\n", "_name_"},
      {"x\x7f\xc2\x85y", "x__y"},
      {"...", "附件"},
      {" . . ", "附件"},
      {"  ..report.pdf..  ", "report.pdf"},
      {"", "附件"},
      {"///", "附件"},
      {"a/..", "附件"},
      {"..", "附件"},
      {".", "附件"},
      {"\u3000合同\u3000", "合同"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.input), c.name) << c.input;
}

TEST(SafeFileName, LengthRules) {
  const std::string letters96 = repeat("a", 96);
  // 100 characters is over the cap of 80, so the stem is cut to 60 and the extension kept; 90
  // letters without an extension are also cut to 60, while exactly 80 pass unchanged.
  EXPECT_EQ(safe_file_name(letters96 + ".pdf"), repeat("a", 60) + ".pdf");
  EXPECT_EQ(safe_file_name(repeat("b", 90)), repeat("b", 60));
  EXPECT_EQ(safe_file_name(repeat("c", 80)), repeat("c", 80));
  // 81 Chinese characters with an extension keep 60 characters of the stem.
  EXPECT_EQ(safe_file_name(repeat("证", 77) + ".pdf"), repeat("证", 60) + ".pdf");
}

TEST(SafeFileName, StaysWithinTwoHundredBytes) {
  // 70 Chinese characters (210 bytes) are under 80 characters but over the byte cap.
  const std::string name = safe_file_name(repeat("证", 66) + ".docx");
  EXPECT_LE(name.size(), 200u);
  // 66 three-byte characters plus a five-byte extension make 203 bytes; dropping one stem
  // character gives 65 × 3 + 5 = 200.
  EXPECT_EQ(name, repeat("证", 65) + ".docx");
  const std::string plain = safe_file_name(repeat("证", 75));
  // Without an extension, 75 characters (225 bytes) are cut to 66 characters, 198 bytes, the most
  // whole characters that fit in 200 bytes.
  EXPECT_EQ(plain, repeat("证", 66));
  // An extension too long to keep: the name is cut as a whole.
  const std::string long_extension = safe_file_name("a." + repeat("证", 70));
  EXPECT_LE(long_extension.size(), 200u);
  EXPECT_TRUE(is_valid_utf8(long_extension));
  EXPECT_FALSE(long_extension.empty());
}

TEST(SafeFileName, AnyBytesGiveAUsableName) {
  // Invalid UTF-8, embedded NUL bytes and a sequence cut short must still give a non-empty, valid
  // UTF-8 name with no slash that is neither . nor ..
  for (const std::string& input : {std::string("\xff\xfe.pdf"), std::string("\0\0", 2), std::string("a\xe3\x80")}) {
    const std::string name = safe_file_name(input);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(is_valid_utf8(name));
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
  }
}

}  // namespace
}  // namespace qinghe
