// Stored JSON columns read back: the text a save wrote is answered as it
// stands, anything else exactly as parsing and writing it again would give,
// and a text that does not parse as the fallback.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "reports/stored_json.h"

namespace qinghe {
namespace {

std::string reparsed(std::string_view text) {
  try {
    return nlohmann::json::parse(text).dump();
  } catch (const nlohmann::json::exception&) {
    return "FALLBACK";
  }
}

TEST(StoredJson, AgreesWithParsingAndWritingAgain) {
  const std::string deep_ok = std::string(64, '[') + std::string(64, ']');
  const std::string deep = std::string(200, '[') + "1" + std::string(200, ']');
  const std::string texts[] = {
      // What a save stores.
      R"({"eventTypes":["phone","meeting"],"excluded":{"attachmentCount":0,"contactCount":2},"includeInternal":true,"stage":"一审"})",
      R"([{"id":"e1","kind":"event","title":"电话 \"加急\"\n第二行\\","version":"2024-03-05T01:30:00.000Z"}])",
      "null",
      "{}",
      "[]",
      "true",
      "false",
      "0",
      "-12",
      "123456789012345678",
      R"("\u001f\u0000")",
      "\"\x7f\u2028\"",
      deep_ok,
      // Not in dump()'s form: must come back rewritten.
      R"({"b":1,"a":2})",
      R"({"a":1,"a":2})",
      R"({"a":{"d":1,"c":2}})",
      R"( {"a":1})",
      R"({"a" :1})",
      "[1, 2]",
      "{\"a\":1}\n",
      R"("\u00e9")",
      R"("\/")",
      R"("\u001F")",
      R"("\u000a")",
      R"("\ud83d\ude00")",
      "-0",
      "1.0",
      "1e2",
      "1.5",
      "12345678901234567890",
      "18446744073709551615",
      "-9223372036854775808",
      R"({"\u0061":1})",
      R"({"a\n":1,"a\u0001":2})",
      deep,
      // Unreadable: the fallback.
      "",
      "{broken",
      "[1,]",
      "{\"a\":1}x",
      "'a'",
      "01",
      "\"\x01\"",
      "\"\xff\"",
      "\"\xed\xa0\x80\"",
      "nul",
      "[",
  };
  for (const std::string& text : texts) {
    const std::string expected = reparsed(text);
    std::string buffer;
    EXPECT_EQ(stored_json_view(text, "FALLBACK", buffer), expected) << text;
  }
}

}  // namespace
}  // namespace qinghe
