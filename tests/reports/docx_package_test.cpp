// The DOCX package: the line rules of word/document.xml (against a golden
// file), the four entries with their fixed ZIP settings, and repeatability.

#include <gtest/gtest.h>

#include <vector>

#include "reports/docx_document.h"
#include "reports/docx_package.h"
#include "reports/zip_entries.h"
#include "reports/golden_files.h"
#include "support/temp_dir.h"

namespace qinghe {
namespace {

// A body that uses every line rule: CR LF and LF endings, the three heading
// levels and what is not a heading, list markers, bold and code marks, the
// five escapes, blank and white-space-only lines, trailing white space,
// leading white space, characters XML forbids, and no final line feed.
constexpr std::string_view kLineRulesBody =
    "# 办案日志 · 某某借款纠纷\r\n"
    "\r\n"
    "## 办案流水\n"
    "### 2024-03-05\n"
    "#### 四个井号是正文\n"
    "### \n"
    "#没有空格\n"
    "- **10:30 电话** 与委托人沟通\n"
    "- - 两层列表\n"
    "-- 两个连字符\n"
    "  缩进的细节 `代码` 保留\n"
    "*单星号* 与 ***三星号*** 和 *`*\n"
    "A & B <c> \"d\" 'e' &amp;\n"
    "   \n"
    "\u3000\n"
    "尾随空白\t \u3000\u00a0\n"
    "控制\x01字符\x08与\x0b非字符\xef\xbf\xbe\xef\xbf\xbf保留\tTab\n"
    "# - 标题里的列表\n"
    "---";

using testing::golden;

// Each paragraph as "<size><b when bold>:<text>", or "empty" for <w:p/>.
std::vector<std::string> paragraphs(const std::string& document) {
  constexpr std::string_view kSize = "<w:sz w:val=\"";
  constexpr std::string_view kText = "<w:t xml:space=\"preserve\">";
  std::vector<std::string> out;
  for (std::size_t at = document.find("<w:p"); at != std::string::npos; at = document.find("<w:p", at + 1)) {
    if (document.compare(at, 6, "<w:p/>") == 0) {
      out.push_back("empty");
    } else if (document.compare(at, 5, "<w:p>") == 0) {
      const std::size_t end = document.find("</w:p>", at);
      const std::string paragraph = document.substr(at, end - at);
      const std::size_t size = paragraph.find(kSize) + kSize.size();
      const std::size_t text = paragraph.find(kText) + kText.size();
      out.push_back(paragraph.substr(size, paragraph.find('"', size) - size) +
                    (paragraph.find("<w:b/>") != std::string::npos ? "b:" : ":") +
                    paragraph.substr(text, paragraph.find("</w:t>") - text));
      at = end;
    }
  }
  return out;
}

TEST(DocxDocument, MatchesTheGoldenPartForEveryLineRule) {
  EXPECT_EQ(docx_document_xml(kLineRulesBody), golden("line_rules_document.xml"));
}

TEST(DocxDocument, SplitsLinesAtLineFeeds) {
  struct Case {
    std::string_view body;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {"empty"}},
      {"甲", {"22:甲"}},
      {"甲\n", {"22:甲"}},
      {"甲\n\n", {"22:甲", "empty"}},
      {"甲\r\n乙\r\n", {"22:甲", "22:乙"}},
      {"甲\r\r\n乙", {"22:甲", "22:乙"}},  // the second CR is trailing white space
      {"\n\n甲", {"empty", "empty", "22:甲"}},
  };
  for (const Case& c : cases) EXPECT_EQ(paragraphs(docx_document_xml(c.body)), c.paragraphs) << c.body;
}

TEST(DocxDocument, DropsWhatXmlForbidsAndRepairsBrokenUtf8) {
  struct Case {
    std::string body;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {"a\x01"
       "b\x02"
       "c\x08"
       "d\x0b"
       "e\x0c"
       "f\x0e"
       "g\x1f"
       "h\xef\xbf\xbei\xef\xbf\xbfj\tk",
       {"22:abcdefghij\tk"}},
      {std::string("x\0y", 3), {"22:xy"}},
      {"\x01\x02\n甲", {"empty", "22:甲"}},  // nothing is left of the first line
      {"#\x01 标题", {"36b:标题"}},
      {"坏\xc3(字节\xff", {"22:坏\xef\xbf\xbd(字节\xef\xbf\xbd"}},
      {"\xef\xbf\xbd\xc2\x85\xc2\x9f保留", {"22:\xef\xbf\xbd\xc2\x85\xc2\x9f保留"}},  // allowed by XML 1.0
  };
  for (const Case& c : cases) EXPECT_EQ(paragraphs(docx_document_xml(c.body)), c.paragraphs) << c.body;
}

TEST(DocxPackage, HoldsFourEntriesWithFixedSettings) {
  const std::string package = build_docx(kLineRulesBody).value();
  const std::vector<testing::ZipEntry> entries = testing::read_zip_entries(package);
  ASSERT_EQ(entries.size(), 4u);
  const std::string names[] = {"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                               "word/_rels/document.xml.rels"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const testing::ZipEntry& entry = entries[i];
    EXPECT_EQ(entry.name, names[i]);
    EXPECT_EQ(entry.method, 8) << entry.name;          // DEFLATE
    EXPECT_EQ(entry.flags & 0x0007, 0) << entry.name;  // not encrypted, normal compression
    EXPECT_EQ(entry.dos_time, 0x0000) << entry.name;   // 00:00:00
    EXPECT_EQ(entry.dos_date, 0x0021) << entry.name;   // 1980-01-01
    EXPECT_EQ(entry.extra_length, 0) << entry.name;
    EXPECT_EQ(entry.made_by_system, ZIP_OPSYS_UNIX) << entry.name;
    EXPECT_EQ(entry.external_attributes, 0100644u << 16) << entry.name;
  }
  EXPECT_EQ(entries[0].content, golden("content_types.xml"));
  EXPECT_EQ(entries[1].content, golden("package_rels.xml"));
  EXPECT_EQ(entries[2].content, golden("line_rules_document.xml"));
  EXPECT_EQ(entries[3].content, golden("document_rels.xml"));
  EXPECT_EQ(entries[0].content.size(), 429u);
  EXPECT_EQ(entries[1].content.size(), 297u);
  EXPECT_EQ(entries[3].content.size(), 140u);
}

TEST(DocxPackage, EmptyBodyHasADocumentWithoutParagraphs) {
  const std::vector<testing::ZipEntry> entries = testing::read_zip_entries(build_docx("").value());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].content.size(), 146u + 144u);
  EXPECT_EQ(entries[2].content.find("<w:p>"), std::string::npos);
  EXPECT_EQ(entries[2].content.find("<w:p/>"), std::string::npos);
}

TEST(DocxPackage, SameBodyGivesTheSameBytes) {
  const std::string first = build_docx(kLineRulesBody).value();
  EXPECT_EQ(build_docx(kLineRulesBody).value(), first);
  EXPECT_NE(build_docx("其他正文").value(), first);
}

}  // namespace
}  // namespace qinghe
