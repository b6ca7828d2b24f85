/*
 * Checks four things: how the page's file dialog options are parsed into a title, flags and named
 * filters; how extensions become glob patterns; how chosen paths become the JSON answer; and how
 * prepared answers for test builds are read.
 */
#include "shell/dialog_options.h"

#include <gtest/gtest.h>

namespace qinghe::shell {
namespace {

TEST(DialogOptions, ReadsThePagesOptions) {
  auto options = parse_dialog_options(R"({"title":"选择要归档的材料","multiple":true,"directory":false,
      "filters":[{"name":"案卷材料","extensions":["pdf","docx"]},{"name":"全部文件","extensions":["*"]}]})");
  ASSERT_TRUE(options.has_value()) << options.error();
  EXPECT_EQ(options->title, "选择要归档的材料");
  EXPECT_TRUE(options->multiple);
  EXPECT_FALSE(options->directory);
  ASSERT_EQ(options->filters.size(), 2u);
  EXPECT_EQ(options->filters[0].name, "案卷材料");
  // Each letter of an extension becomes a bracket holding both cases after "*.", so "pdf" also
  // matches "A.PDF". The lone "*" is kept as it is.
  EXPECT_EQ(options->filters[0].patterns, (std::vector<std::string>{"*.[pP][dD][fF]", "*.[dD][oO][cC][xX]"}));
  EXPECT_EQ(options->filters[1].patterns, (std::vector<std::string>{"*"}));

  auto defaults = parse_dialog_options("{}");
  ASSERT_TRUE(defaults.has_value());
  // When the object is empty, the title falls back to this default and multiple is off.
  EXPECT_EQ(defaults->title, "打开");
  EXPECT_FALSE(defaults->multiple);
  EXPECT_TRUE(defaults->filters.empty());
}

TEST(DialogOptions, WrongShapesAreRefusedWithAText) {
  for (const char* text : {"", "[]", "null", R"({"title":5})", R"({"multiple":"yes"})", R"({"directory":1})",
                           R"({"filters":{}})", R"({"filters":["pdf"]})", R"({"filters":[{"name":1}]})",
                           R"({"filters":[{"extensions":"pdf"}]})", R"({"filters":[{"extensions":[1]}]})"}) {
    auto options = parse_dialog_options(text);
    ASSERT_FALSE(options.has_value()) << text;
    // Every refusal starts with the same fixed prefix, whichever field has the wrong shape.
    EXPECT_TRUE(options.error().starts_with("文件对话框的参数不正确：")) << options.error();
  }
}

TEST(DialogOptions, ExtensionPatternsIgnoreCaseAndQuoteGlobCharacters) {
  struct Case {
    const char* extension;
    const char* pattern;
  };
  // Letters get a bracket with both cases, while digits and dots stay as they are. The glob
  // characters *, ? and [ are each put in brackets, so "a*?[" becomes "*.[aA][*][?][[]".
  const Case cases[] = {
      {"pdf", "*.[pP][dD][fF]"}, {"DOCX", "*.[dD][oO][cC][xX]"}, {"*", "*"}, {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
      {"7z", "*.7[zZ]"},         {"a*?[", "*.[aA][*][?][[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_pattern(c.extension), c.pattern) << c.extension;
}

TEST(DialogOptions, AnswersArePathListOrNull) {
  // An empty selection answers null whether or not multiple is set. With multiple off, one path
  // answers a JSON string; with it on, the answer is an array even for one path.
  EXPECT_EQ(dialog_answer_json({}, false), "null");
  EXPECT_EQ(dialog_answer_json({}, true), "null");
  EXPECT_EQ(dialog_answer_json({"/案卷/起诉状.pdf"}, false), R"("/案卷/起诉状.pdf")");
  EXPECT_EQ(dialog_answer_json({"/a \"q\".pdf"}, true), R"(["/a \"q\".pdf"])");
  EXPECT_EQ(dialog_answer_json({"/a", "/b"}, true), R"(["/a","/b"])");
}

TEST(DialogOptions, PreparedAnswersForTestBuilds) {
  auto answers = parse_prepared_dialog_answers(R"(["/a.pdf", ["/b", "/c"], null, []])");
  ASSERT_TRUE(answers.has_value()) << answers.error();
  // Each prepared answer is kept as compact JSON text, in order. An entry may be a string, an
  // array of strings or null. An object, a number or an array holding a non-string makes the whole
  // list fail.
  EXPECT_EQ(*answers, (std::vector<std::string>{R"("/a.pdf")", R"(["/b","/c"])", "null", "[]"}));
  for (const char* text : {"{}", "[1]", R"([["/a", 2]])", "not json"})
    EXPECT_FALSE(parse_prepared_dialog_answers(text).has_value()) << text;
}

}  // namespace
}  // namespace qinghe::shell
