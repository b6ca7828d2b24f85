#pragma once
// Instants, timestamps and dates in the forms the workspace stores and
// compares as text. Local time is always UTC+08:00, whatever the machine's zone.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qinghe {

// A UTC instant: seconds since 1970-01-01T00:00:00Z and nanoseconds within the
// second. `nanos` runs up to 1,999,999,999: values from 10^9 on mark a leap
// second (second 60) written after the second they extend.
struct Instant {
  std::int64_t seconds = 0;
  std::int64_t nanos = 0;
  friend auto operator<=>(const Instant&, const Instant&) = default;
};

inline constexpr std::int64_t kShanghaiOffsetSeconds = 28'800;

struct CalendarDate {
  std::int64_t year = 1970;
  int month = 1;
  int day = 1;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// A wall-clock date and time without offset.
struct LocalDateTime {
  CalendarDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;  // 60 during a leap second
  std::int64_t nanos = 0;
};

Instant now_instant();
// YYYY-MM-DDTHH:MM:SS.mmmZ, milliseconds truncated. Years outside 0–9999 are
// written with a sign and at least four digits.
std::string format_timestamp(Instant instant);
std::string now_timestamp();
// The instant that format_timestamp's text stands for: milliseconds truncated.
Instant truncate_to_millis(Instant instant);

// Trims Unicode white space, then reads an RFC 3339 date-time (T, t or space;
// Z, z or a ±HH:MM offset, U+2212 accepted as minus; any number of fraction
// digits, the tenth on ignored; second 60 as a leap second). Instants whose UTC
// year falls outside 0000–9999 are refused as well, since their texts would not
// sort or parse back. Failure: Validation "时间格式不正确：{}" with `text` untrimmed.
Result<Instant> parse_rfc3339(std::string_view text);

// Validation "实际发生时间不能晚于当前时间" when `instant` is more than 300 s after now.
Status ensure_not_future(Instant instant);
Status ensure_not_future_at(Instant instant, Instant now);

// Reads "%Y-%m-%d" leniently: white space before each number is skipped, the
// year is 1–4 digits or a signed number, month and day 1–2 digits, nothing may
// follow, and the date must exist. No message: the caller chooses its own.
std::optional<CalendarDate> parse_date_ymd(std::string_view text);

LocalDateTime shift_to_cn_offset(Instant instant);
std::string date_text_cn(Instant instant);      // YYYY-MM-DD at +08:00
std::string datetime_text_cn(Instant instant);  // YYYY-MM-DD HH:MM at +08:00
// The same texts appended to `out`, from a wall clock already read (a writer
// of long texts, such as the report bodies, makes no text for each): the
// date as "%Y-%m-%d" (a year outside 0–9999 signed, of four digits or more),
// the time as "%H:%M".
void append_date_text(std::string& out, const CalendarDate& date);
void append_time_text(std::string& out, const LocalDateTime& local);
std::string cn_offset_text();  // "+08:00"

// Calendar arithmetic (proleptic Gregorian).
std::int64_t days_from_civil(CalendarDate date);
CalendarDate civil_from_days(std::int64_t days);
bool is_valid_date(std::int64_t year, int month, int day);

}  // namespace qinghe
