/*
 * Tests the time utilities: parsing RFC 3339 text into an Instant of seconds and nanos, writing it
 * back as the stored millisecond UTC text, the future check, lenient date parsing, the +08:00
 * China shift and the civil-day arithmetic. Most cases go through `at` and format_timestamp
 * together, so parser and formatter check each other: a case passes only when the text read in and
 * the text written out agree.
 */
#include "util/time.h"

#include <gtest/gtest.h>

namespace qinghe {
namespace {

// On a failed parse the test is marked failed but goes on with a default Instant, so one bad input
// does not stop the remaining checks.
Instant at(std::string_view text) {
  auto instant = parse_rfc3339(text);
  EXPECT_TRUE(instant.has_value()) << text;
  return instant.value_or(Instant{});
}

TEST(FormatTimestamp, TruncatesToMillisecondsAndPadsFields) {
  const Instant base = at("2024-03-05T01:30:00Z");
  // 999,999,999 ns is cut to .999, not rounded up into the next second.
  EXPECT_EQ(format_timestamp({base.seconds, 999'999'999}), "2024-03-05T01:30:00.999Z");
  EXPECT_EQ(format_timestamp({0, 0}), "1970-01-01T00:00:00.000Z");
  // Nanos count forward from the seconds: one second before the epoch plus 1 ms reads
  // 23:59:59.001.
  EXPECT_EQ(format_timestamp({-1, 1'000'000}), "1969-12-31T23:59:59.001Z");
}

// The instant a stored text reads back as is the one truncate_to_millis gives,
// leap seconds and instants before 1970 included.
TEST(TruncateToMillis, AgreesWithTheStoredText) {
  const Instant base = at("2016-12-31T23:59:59Z");
  // Nanos of a whole second or more are included; whatever text is written for them must parse
  // back to the truncated instant.
  for (const Instant instant : {Instant{base.seconds, 123'456'789}, Instant{base.seconds, 1'999'999'999},
                                Instant{base.seconds, 1'000'000'001}, Instant{-1, 999'999}, Instant{0, 0}}) {
    EXPECT_EQ(truncate_to_millis(instant), at(format_timestamp(instant))) << format_timestamp(instant);
  }
}

TEST(FormatTimestamp, WritesYearsOutsideFourDigitsWithSign) {
  // Days times 86,400 is the first second of that day, so each case lands at midnight.
  const std::int64_t year_10000 = days_from_civil({10000, 1, 1}) * 86400;
  const std::int64_t year_minus_1 = days_from_civil({-1, 1, 1}) * 86400;
  EXPECT_EQ(format_timestamp({year_10000, 0}), "+10000-01-01T00:00:00.000Z");
  EXPECT_EQ(format_timestamp({year_minus_1, 0}), "-0001-01-01T00:00:00.000Z");
}

TEST(NowTimestamp, HasTheStoredForm) {
  const std::string now = now_timestamp();
  // 24 is the width of "YYYY-MM-DDTHH:MM:SS.mmmZ": 'T' at index 10, '.' at index 19.
  ASSERT_EQ(now.size(), 24u);
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now[19], '.');
  EXPECT_EQ(now.back(), 'Z');
  EXPECT_TRUE(parse_rfc3339(now).has_value());
}

TEST(ParseRfc3339, AcceptedFormsNormaliseToUtc) {
  struct Case {
    std::string_view input;
    std::string_view stored;
  };
  // Accepted variants: edge white space (U+3000 too), lower-case t and z, one space as separator,
  // any count of fraction digits cut rather than rounded (.9999 gives .999), U+2212 as minus,
  // second 60; +23:59 on 2024-02-29 00:00 moves back to 2024-02-28 00:01 UTC.
  const Case cases[] = {
      {"2024-03-05T09:30:00+08:00", "2024-03-05T01:30:00.000Z"},
      {"  2024-03-05T09:30:00+08:00  ", "2024-03-05T01:30:00.000Z"},
      {"\u30002024-03-05T09:30:00+08:00\u3000", "2024-03-05T01:30:00.000Z"},
      {"2024-03-05t01:30:00z", "2024-03-05T01:30:00.000Z"},
      {"2024-03-05 01:30:00Z", "2024-03-05T01:30:00.000Z"},
      {"2024-03-05T01:30:00.5Z", "2024-03-05T01:30:00.500Z"},
      {"2024-03-05T01:30:00.123456789123Z", "2024-03-05T01:30:00.123Z"},
      {"2024-03-05T01:30:00.9999Z", "2024-03-05T01:30:00.999Z"},
      {"2024-03-04T20:00:00-05:30", "2024-03-05T01:30:00.000Z"},
      {"2024-03-04T20:00:00\u221205:30", "2024-03-05T01:30:00.000Z"},
      {"2024-02-29T00:00:00+23:59", "2024-02-28T00:01:00.000Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60.000Z"},
      {"2016-12-31T23:59:60.5Z", "2016-12-31T23:59:60.500Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
      {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    auto instant = parse_rfc3339(c.input);
    ASSERT_TRUE(instant.has_value()) << c.input;
    EXPECT_EQ(format_timestamp(*instant), c.stored) << c.input;
  }
}

TEST(ParseRfc3339, RefusedFormsQuoteTheInputUntrimmed) {
  // Each message quotes the input as given, spaces included; the last two year cases are valid as
  // written but leave the four-digit range once shifted to UTC.
  const std::string_view cases[] = {
      "",
      " 2024-03-05T01:30Z ",       // no seconds
      "2024-03-05T01:30:00",       // no offset
      "2024-03-05T01:30:00+0800",  // offset without colon
      "2024-3-05T01:30:00Z",       // one-digit month
      "2024-03-05T01:30:00Z ok",   // text after the offset
      "2024-03-05T01:30:00.Z",     // point without digits
      "2024-02-30T00:00:00Z",      // no such day
      "2023-02-29T00:00:00Z",
      "2024-03-05T24:00:00Z",
      "2024-03-05T23:60:00Z",
      "2024-03-05T23:59:61Z",
      "2024-03-05T01:30:00+24:00",
      "2024-03-05T01:30:00+08:60",
      "2024-03-05  01:30:00Z",  // two spaces
      "02024-03-05T01:30:00Z",
      "+2024-03-05T01:30:00Z",
      "0000-01-01T00:00:00+00:01",  // UTC year -1
      "9999-12-31T23:59:59-00:01",  // UTC year 10000
      "2024-03-05T01:30:00\xff",
  };
  for (const auto input : cases) {
    auto instant = parse_rfc3339(input);
    ASSERT_FALSE(instant.has_value()) << input;
    EXPECT_EQ(instant.error().display_text(), "时间格式不正确：" + std::string(input));
    EXPECT_EQ(instant.error().kind(), AppError::Kind::Validation);
  }
}

TEST(EnsureNotFuture, AllowsUpToThreeHundredSecondsAhead) {
  // The margin is inclusive to the nanosecond: now plus 300 s passes, one nanosecond more fails.
  const Instant now = at("2024-03-05T01:30:00.250Z");
  EXPECT_TRUE(ensure_not_future_at({now.seconds + 300, now.nanos}, now).has_value());
  EXPECT_TRUE(ensure_not_future_at(at("2020-01-01T00:00:00Z"), now).has_value());
  auto refused = ensure_not_future_at({now.seconds + 300, now.nanos + 1}, now);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display_text(), "实际发生时间不能晚于当前时间");
  EXPECT_FALSE(ensure_not_future_at({now.seconds + 301, now.nanos}, now).has_value());
  // These use the real clock, so 240 and 360 stay a minute clear of the 300-second edge.
  EXPECT_TRUE(ensure_not_future({now_instant().seconds + 240, 0}).has_value());
  EXPECT_FALSE(ensure_not_future({now_instant().seconds + 360, 0}).has_value());
}

TEST(ParseDateYmd, LenientYearStrictTail) {
  struct Case {
    std::string_view input;
    std::optional<CalendarDate> date;
  };
  // Leading white space is allowed, even after each '-', but not trailing; an unsigned year takes
  // up to four digits, a signed one more; month and day take at most two.
  const Case cases[] = {
      {"2024-03-05", CalendarDate{2024, 3, 5}},
      {"2024-3-5", CalendarDate{2024, 3, 5}},
      {" 2024-03-05", CalendarDate{2024, 3, 5}},
      {"2024- 3- 5", CalendarDate{2024, 3, 5}},
      {"\u30002024-03-05", CalendarDate{2024, 3, 5}},
      {"24-03-05", CalendarDate{24, 3, 5}},
      {"+12024-03-05", CalendarDate{12024, 3, 5}},
      {"-0044-03-15", CalendarDate{-44, 3, 15}},
      {"2024-02-29", CalendarDate{2024, 2, 29}},
      {"2024-03-05 ", std::nullopt},
      {"2024/03/05", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},
      {"12024-03-05", std::nullopt},
      {"2024-003-05", std::nullopt},
      {"2024--03-05", std::nullopt},
      {"", std::nullopt},
      {"2024-03-05T00:00", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date_ymd(c.input), c.date) << c.input;
}

TEST(ChinaOffset, DayChangesAtSixteenHundredUtc) {
  // Midnight at +08:00 is 16:00 UTC of the day before.
  EXPECT_EQ(date_text_cn(at("2024-03-04T16:00:00.000Z")), "2024-03-05");
  EXPECT_EQ(date_text_cn(at("2024-03-04T15:59:59.999Z")), "2024-03-04");
  EXPECT_EQ(datetime_text_cn(at("2024-03-04T16:05:00.000Z")), "2024-03-05 00:05");
  EXPECT_EQ(datetime_text_cn(at("2023-12-31T16:00:00Z")), "2024-01-01 00:00");
  EXPECT_EQ(datetime_text_cn(at("2024-03-05T23:30:00Z")), "2024-03-06 07:30");
  // 20:00 UTC plus eight hours crosses into 29 February, which 2024 has.
  const LocalDateTime shifted = shift_to_cn_offset(at("2024-02-28T20:00:00Z"));
  EXPECT_EQ(shifted.date, (CalendarDate{2024, 2, 29}));
  EXPECT_EQ(shifted.hour, 4);
  EXPECT_EQ(cn_offset_text(), "+08:00");
}

TEST(Calendar, DaysRoundTripAcrossEras) {
  // Steps of 997 days across about 2,190 years either side of 1970 reach negative years.
  for (std::int64_t days = -800'000; days <= 800'000; days += 997) {
    EXPECT_EQ(days_from_civil(civil_from_days(days)), days);
  }
  EXPECT_EQ(days_from_civil({1970, 1, 1}), 0);
  // 30 years with seven leap days give 10,957 days to 2000-01-01; January's 31 and February's 29
  // add 60.
  EXPECT_EQ(days_from_civil({2000, 3, 1}), 11'017);
}

}  // namespace
}  // namespace qinghe
