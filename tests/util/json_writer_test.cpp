#include "util/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "util/text.h"

namespace qinghe {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string nlohmann_escaped(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonWriter, WritesRecordsCompactlyInCallOrder) {
  JsonWriter writer;
  writer.begin_object()
      .field("id", "a")
      .field("amountCents", std::optional<std::int64_t>{})
      .field("count", std::int64_t{-9'223'372'036'854'775'807 - 1})
      .field("offline", true)
      .key("list")
      .begin_array()
      .string("x")
      .begin_object()
      .end_object()
      .integer(0)
      .end_array()
      .key("raw")
      .raw("{\"a\":[1]}")
      .end_object();
  EXPECT_EQ(
      writer.text(),
      R"({"id":"a","amountCents":null,"count":-9223372036854775808,"offline":true,"list":["x",{},0],"raw":{"a":[1]}})");
}

TEST(JsonWriter, EscapesLikeNlohmann) {
  const std::string fixed[] = {"",
                               "plain",
                               "quote\"back\\slash",
                               "\b\f\n\r\t",
                               "\x01\x1f\x7f",
                               "中文·　",
                               "/slash",
                               "\xf0\x9f\x98\x80",
                               "\xff",
                               "a\xe4\xb8",
                               "\xe0\x80\xaf",
                               "\xed\xa0\x80x",
                               "\xc3",
                               "\xf4\x90\x80\x80",
                               "\x80\x80"};
  for (const auto& text : fixed) EXPECT_EQ(escaped(text), nlohmann_escaped(text)) << text;
}

// Long plain runs are scanned a block at a time: a byte that needs care must
// stop the run wherever it stands in the block.
TEST(JsonWriter, EscapesInsideLongPlainRuns) {
  const std::string specials[] = {"\"", "\\", "\n", "\x1f", "\x01", "\x7f", "\x80", "\xff", "中", "\xe4\xb8"};
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at <= 24; ++at) {
      const std::string text = std::string(at, 'a') + special + std::string(24 - at, 'b');
      EXPECT_EQ(escaped(text), nlohmann_escaped(text)) << at;
    }
  }
}

// CJK prose is classified sixteen bytes at a time: a sequence may straddle the
// end of a block, and whatever needs care (an escape, a byte that does not
// belong, a sequence of another length or with a limited lead) must be found
// at every place of a block, after every shift of the sequences against it.
TEST(JsonWriter, EscapesAmongCjkAtEveryPlaceOfABlock) {
  const std::string specials[] = {"\"",
                                  "\\",
                                  "\n",
                                  "\x7f",
                                  "\xc3\xa9",
                                  "\xc3",
                                  "\x80",
                                  "\xbf\xbf",
                                  "\xe4\xb8",
                                  "\xe4",
                                  "\xed\x9f\xbf",
                                  "\xed\xa0\x80",
                                  "\xe0\xa0\x80",
                                  "\xe0\x9f\xbf",
                                  "\xef\xbf\xbf",
                                  "\xf0\x9f\x98\x80",
                                  "\xf4\x90\x80\x80",
                                  "\xff",
                                  "\xe1\x80\x80",
                                  "a"};
  for (std::size_t shift = 0; shift < 3; ++shift) {
    for (const std::string& special : specials) {
      for (std::size_t before = 0; before <= 16; ++before) {
        std::string text(shift, 'x');
        for (std::size_t i = 0; i < before; ++i) text += "中";
        text += special;
        for (std::size_t i = 0; i < 12; ++i) text += "文";
        EXPECT_EQ(escaped(text), nlohmann_escaped(text)) << shift << " " << before;
        // The same with the text cut short inside its last sequence.
        text.pop_back();
        EXPECT_EQ(escaped(text), nlohmann_escaped(text)) << shift << " " << before << " cut";
      }
    }
  }
}

// A long reply grows its buffer many times over, past the size from which the
// buffer is taken anew in huge pages, with strings copied whole and keys
// written in one step: every growth must keep what stood before.
TEST(JsonWriter, LongRepliesMatchNlohmannByteForByte) {
  std::mt19937 random(20261216);
  const std::string pieces[] = {"\"",   "\\",      "\n", "\x01", " ", "abcdefghij", "中文", "\xf0\x9f\x92\xbc",
                                "\xff", "\xe4\xb8"};
  const auto random_text = [&] {
    std::string text;
    for (int i = static_cast<int>(random() % 40); i > 0; --i) text.append(pieces[random() % std::size(pieces)]);
    return text;
  };
  JsonWriter writer;
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  writer.begin_array();
  for (int row = 0; row < 20000; ++row) {
    const std::string id = std::string(36, static_cast<char>('a' + row % 26));
    const std::string text = random_text();
    writer.begin_object().field("id", id).field("text", text).field("row", std::int64_t{row});
    writer.key("pair").begin_array().string(text).null().end_array().end_object();
    expected.push_back({{"id", id}, {"text", text}, {"row", row}, {"pair", {text, nullptr}}});
  }
  writer.end_array();
  ASSERT_GT(writer.text().size(), std::size_t{4} << 20);
  EXPECT_EQ(writer.text(), expected.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TEST(JsonWriter, RandomStringsRoundTripThroughNlohmann) {
  std::mt19937 random(20261216);
  const std::string pieces[] = {"\"",    "\\",   "\n",       "\x01",         "\x1f",
                                " ",     "a",    "中",       "\u3000",       "\xf0\x9f\x92\xbc",
                                "\xff",  "\xc3", "\xe4\xb8", "\xed\xb0\x80", "\x7f",
                                "\u2028"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 64);
    for (int i = 0; i < length; ++i) {
      if (random() % 4 == 0) {
        text.push_back(static_cast<char>(random() % 256));
      } else {
        text.append(pieces[random() % std::size(pieces)]);
      }
    }
    const std::string ours = escaped(text);
    ASSERT_EQ(ours, nlohmann_escaped(text)) << round;
    // What we write parses back; valid input comes back unchanged.
    const auto parsed = nlohmann::json::parse(ours).get<std::string>();
    if (is_valid_utf8(text)) {
      EXPECT_EQ(parsed, text);
    }
  }
}

}  // namespace
}  // namespace qinghe
