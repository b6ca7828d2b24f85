/*
 * Converts between Instant and calendar fields through days_from_civil and civil_from_days, which
 * count days from 1970-01-01. split adds an offset and breaks the seconds into date and clock
 * fields, which the formatters write digit by digit. Parsing trims the text, reads it with a
 * Cursor, checks each field, then subtracts the offset and folds a leap second into nanos at or
 * above 10^9.
 */
#include "util/time.h"

#include <ctime>

#include "util/text.h"

namespace qinghe {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// C++ division truncates toward zero; this rounds down, so floor_div(-1, 86400) is -1 and one
// second before the epoch falls on 1969-12-31.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Written digit by digit, without a text made for the number: the report
// bodies write two dates or times for each of thousands of lines.
void append_padded(std::string& out, std::int64_t value, int width) {
  char digits[20];
  int count = 0;
  // The magnitude is taken in unsigned arithmetic so the most negative int64 negates without
  // overflow.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out.push_back('-');
  // Zeros go after the sign up to `width` digits: 7 at width 2 is 07, -5 at width 4 is -0005;
  // wider numbers are never cut.
  for (int i = count; i < width; ++i) out.push_back('0');
  while (count > 0) out.push_back(digits[--count]);
}

void append_year(std::string& out, std::int64_t year) {
  if (year >= 0 && year <= 9999) {
    append_padded(out, year, 4);
  } else {
    // Example: year 10000 is +10000 and year -1 is -0001.
    out.push_back(year < 0 ? '-' : '+');
    append_padded(out, year < 0 ? -year : year, 4);
  }
}

LocalDateTime split(Instant instant, std::int64_t offset_seconds) {
  const std::int64_t local = instant.seconds + offset_seconds;
  // Flooring keeps second_of_day within 0–86399 for instants before the epoch too; instant 0 at
  // offset 28800 gives day 0, 08:00:00.
  const std::int64_t days = floor_div(local, kSecondsPerDay);
  const std::int64_t second_of_day = local - days * kSecondsPerDay;
  LocalDateTime out;
  out.date = civil_from_days(days);
  out.hour = static_cast<int>(second_of_day / 3600);
  out.minute = static_cast<int>(second_of_day / 60 % 60);
  out.second = static_cast<int>(second_of_day % 60);
  out.nanos = instant.nanos;
  // A leap second's nanos carry into `second`: 23:59:59 with nanos 1,500,000,000 reads 23:59:60
  // and 500,000,000 nanos.
  if (out.nanos >= kNanosPerSecond) {  // leap second
    out.second += 1;
    out.nanos -= kNanosPerSecond;
  }
  return out;
}

// A cursor over the text of one timestamp.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  bool done() const { return at == text.size(); }
  bool digits(int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
      value = value * 10 + (text[at++] - '0');
    }
    return true;
  }
  bool literal(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool literal(std::string_view s) {
    if (text.substr(at, s.size()) == s) {
      at += s.size();
      return true;
    }
    return false;
  }
};

std::optional<Instant> parse_trimmed_rfc3339(std::string_view text) {
  Cursor c{text};
  int year, month, day, hour, minute, second;
  if (!c.digits(4, year) || !c.literal('-') || !c.digits(2, month) || !c.literal('-') || !c.digits(2, day))
    return std::nullopt;
  if (!is_valid_date(year, month, day)) return std::nullopt;
  if (!(c.literal('T') || c.literal('t') || c.literal(' '))) return std::nullopt;
  if (!c.digits(2, hour) || !c.literal(':') || !c.digits(2, minute) || !c.literal(':') || !c.digits(2, second))
    return std::nullopt;
  // Second 60 is accepted at any hour and minute.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::int64_t nanos = 0;
  if (c.literal('.')) {
    int count = 0;
    while (!c.done() && c.text[c.at] >= '0' && c.text[c.at] <= '9') {
      // Digits past the ninth are read but dropped; the loop below scales the rest, so .5 becomes
      // 500,000,000 ns.
      if (count < 9) nanos = nanos * 10 + (c.text[c.at] - '0');
      ++count;
      ++c.at;
    }
    if (count == 0) return std::nullopt;
    for (int i = count; i < 9; ++i) nanos *= 10;
  }
  std::int64_t offset = 0;
  if (c.literal('Z') || c.literal('z')) {
    offset = 0;
  } else {
    int sign;
    if (c.literal('+')) {
      sign = 1;
    } else if (c.literal('-') || c.literal("\xE2\x88\x92")) {  // U+2212 MINUS SIGN
      sign = -1;
    } else {
      return std::nullopt;
    }
    int offset_hours, offset_minutes;
    if (!c.digits(2, offset_hours) || !c.literal(':') || !c.digits(2, offset_minutes)) return std::nullopt;
    if (offset_hours > 23 || offset_minutes > 59) return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is subtracted below: 08:00+08:00 is
    // 00:00Z.
    offset = sign * (offset_hours * 3600 + offset_minutes * 60);
  }
  if (!c.done()) return std::nullopt;

  const bool leap = second == 60;
  // A leap second is stored as second 59 plus 10^9 nanos, which sorts after every instant of
  // second 59 and before the next second.
  const std::int64_t local =
      days_from_civil({year, month, day}) * kSecondsPerDay + hour * 3600 + minute * 60 + (leap ? 59 : second);
  Instant instant{local - offset, nanos + (leap ? kNanosPerSecond : 0)};
  // The year is checked on the UTC result: 0000-01-01T00:00:00+01:00 is refused because in UTC it
  // falls in year -1.
  const std::int64_t utc_year = civil_from_days(floor_div(instant.seconds, kSecondsPerDay)).year;
  if (utc_year < 0 || utc_year > 9999) return std::nullopt;
  return instant;
}

}  // namespace

// Counts years from March so that February, with its leap day, ends each year; a 400-year era has
// 146,097 days. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135,080, and
// 4×146,097 + 135,080 − 719,468 = 0.
std::int64_t days_from_civil(CalendarDate date) {
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = date.month;
  // Day of the March-based year: March gives (0+2)/5 = 0, January gives (153×10+2)/5 = 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

CalendarDate civil_from_days(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = floor_div(days, 146'097);
  const std::int64_t doe = days - era * 146'097;
  // Year of the era, 0–399; the three divisions take out the leap days in doe before it divides by
  // 365.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp 0 is March; mp 10 and 11 are January and February, which belong to the following year,
  // hence the +1 below.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool is_valid_date(std::int64_t year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int limit = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= limit;
}

Instant now_instant() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int64_t>(ts.tv_nsec)};
}

std::string format_timestamp(Instant instant) {
  const LocalDateTime t = split(instant, 0);
  std::string out;
  append_date_text(out, t.date);
  out.push_back('T');
  append_time_text(out, t);
  out.push_back(':');
  append_padded(out, t.second, 2);
  out.push_back('.');
  // split has already moved a leap second's extra 10^9 into `second`, so nanos here is below 10^9
  // and the milliseconds stay 0–999.
  append_padded(out, t.nanos / 1'000'000, 3);
  out.push_back('Z');
  return out;
}

std::string now_timestamp() { return format_timestamp(now_instant()); }

// Example: nanos 123,456,789 becomes 123,000,000; a leap second's 1,123,456,789 becomes
// 1,123,000,000 and stays a leap second.
Instant truncate_to_millis(Instant instant) { return {instant.seconds, instant.nanos - instant.nanos % 1'000'000}; }

Result<Instant> parse_rfc3339(std::string_view text) {
  if (auto instant = parse_trimmed_rfc3339(trim_view(text))) return *instant;
  return AppError::validation(format_text("时间格式不正确：{}", {text}));
}

Status ensure_not_future_at(Instant instant, Instant now) {
  // An instant exactly 300 s ahead still passes, as the test is strictly greater.
  const Instant limit{now.seconds + 300, now.nanos};
  if (instant > limit) return AppError::validation("实际发生时间不能晚于当前时间");
  return {};
}

Status ensure_not_future(Instant instant) { return ensure_not_future_at(instant, now_instant()); }

std::optional<CalendarDate> parse_date_ymd(std::string_view text) {
  std::size_t at = 0;
  // An invalid byte decodes as U+FFFD, which is not white space, so it stops the skip.
  const auto skip_white_space = [&] {
    while (at < text.size()) {
      std::size_t next = at;
      if (!is_unicode_white_space(next_code_point(text, next))) break;
      at = next;
    }
  };
  const auto is_digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  // Reads between `min` and `max` digits into `value`.
  const auto number = [&](std::size_t min, std::size_t max, std::int64_t& value) {
    std::size_t count = 0;
    value = 0;
    while (count < max && is_digit(at)) {
      value = value * 10 + (text[at++] - '0');
      ++count;
    }
    return count >= min;
  };

  skip_white_space();
  std::int64_t year;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const bool negative = text[at++] == '-';
    // A signed year takes up to 18 digits, which always fit in int64; a 19th digit refuses the
    // date instead of being left for the '-' check.
    if (!number(1, 18, year) || is_digit(at)) return std::nullopt;
    if (negative) year = -year;
  } else if (!number(1, 4, year)) {
    return std::nullopt;
  }
  // White space is skipped only before each number, never before a '-' or after the day, so
  // "2024-1-2 " is refused.
  if (at >= text.size() || text[at++] != '-') return std::nullopt;
  skip_white_space();
  std::int64_t month;
  if (!number(1, 2, month)) return std::nullopt;
  if (at >= text.size() || text[at++] != '-') return std::nullopt;
  skip_white_space();
  std::int64_t day;
  if (!number(1, 2, day)) return std::nullopt;
  if (at != text.size()) return std::nullopt;
  if (!is_valid_date(year, static_cast<int>(month), static_cast<int>(day))) return std::nullopt;
  return CalendarDate{year, static_cast<int>(month), static_cast<int>(day)};
}

LocalDateTime shift_to_cn_offset(Instant instant) { return split(instant, kShanghaiOffsetSeconds); }

void append_date_text(std::string& out, const CalendarDate& date) {
  append_year(out, date.year);
  out.push_back('-');
  append_padded(out, date.month, 2);
  out.push_back('-');
  append_padded(out, date.day, 2);
}

void append_time_text(std::string& out, const LocalDateTime& local) {
  append_padded(out, local.hour, 2);
  out.push_back(':');
  append_padded(out, local.minute, 2);
}

std::string date_text_cn(Instant instant) {
  std::string out;
  append_date_text(out, shift_to_cn_offset(instant).date);
  return out;
}

std::string datetime_text_cn(Instant instant) {
  const LocalDateTime local = shift_to_cn_offset(instant);
  std::string out;
  append_date_text(out, local.date);
  out.push_back(' ');
  append_time_text(out, local);
  return out;
}

std::string cn_offset_text() {
  std::string out = "+";
  append_padded(out, kShanghaiOffsetSeconds / 3600, 2);
  out.push_back(':');
  append_padded(out, kShanghaiOffsetSeconds / 60 % 60, 2);
  return out;
}

}  // namespace qinghe
