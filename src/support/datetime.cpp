/*
 * Renders calendar times through format letters and turns them into day counts. Append walks a
 * format once, grouping each run of one letter in either case, choosing a field for each run, and
 * recursing into the locale's date and time formats for c, t, tt, ddddd and dddddd with a depth
 * one higher. HasAmPmMarker scans the whole format before the walk, because an h group can come
 * before the marker that puts it on a 12-hour clock. EncodeDateTime moves the day number
 * DaysFromCivil counts from 1970 to the 1899-12-30 origin.
 */
#include "support/datetime.h"

#include <charconv>
#include <cstdint>

namespace kestrove {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so February's leap day is the last day of its year; for
  // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468
  // gives 0.
  y -= m <= 2;
  // Division rounds down for negative years too, so year -1 falls in era -1 and yoe stays within
  // 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Nesting depth of locale formats inside formats ("c" holds the short date, and so on).
constexpr int kMaxDepth = 3;

char Upper(char c) {
  // ASCII letters only; every other byte, including those of UTF-8 text, is returned unchanged.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  // Both callers pass an `at` below text.size(), so the subtraction cannot wrap; a word that would
  // run past the end never matches.
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Upper(text[at + i]) != Upper(word[i])) return false;
  }
  return true;
}

// Whether the format holds an am/pm marker outside quotes, which puts hours on a 12-hour clock.
bool HasAmPmMarker(std::string_view format) {
  char quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Quoted text cannot hold a marker, and a quote that is never closed hides the rest of the
    // format.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (Upper(c) == 'A' &&
               (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
                StartsWithNoCase(format, i, "ampm"))) {
      return true;
    }
  }
  return false;
}

void AppendNumber(std::string* out, long value, int minDigits) {
  char buffer[24];
  // Digits are taken from the magnitude and the sign goes before the zero padding, so -5 with
  // minDigits 2 gives "-05".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
  (void)ec;
  const int digits = static_cast<int>(end - buffer);
  if (value < 0) *out += '-';
  if (digits < minDigits) out->append(static_cast<size_t>(minDigits - digits), '0');
  out->append(buffer, end);
}

const std::string& Pick(const std::string* names, int count, int index) {
  static const std::string empty;
  // An index out of range, such as month 0 or 13, gives an empty name instead of reading outside
  // the table.
  return (index >= 0 && index < count) ? names[index] : empty;
}

void Append(std::string* out, std::string_view format, const DateTimeParts& t,
            const FormatSettings& s, int depth) {
  // Deeper formats render nothing, which ends locale formats that refer to each other in a cycle.
  if (depth > kMaxDepth) return;
  const bool twelveHour = HasAmPmMarker(format);
  char lastLetter = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    char token = Upper(c);
    const bool letter = token >= 'A' && token <= 'Z';
    size_t count = 1;
    if (letter) {
      while (i + count < format.size() && Upper(format[i + count]) == token) ++count;
      // Only the numeric m and mm mean minutes after an hour; mmm and mmmm stay month names.
      const bool minutes = token == 'M' && count <= 2 && lastLetter == 'H';
      // Characters that are not letters leave lastLetter as it was, so in "hh:mm" the colon does
      // not break the link and mm means minutes, while "mm/dd" with no h before stays the month.
      lastLetter = token;
      if (minutes) token = 'N';
    }
    switch (letter ? token : c) {
      case 'Y':
        if (count <= 2) {
          // Two letters keep the last two digits, so 2024 gives "24"; three letters or more give
          // at least four digits.
          AppendNumber(out, t.Year % 100, 2);
        } else {
          AppendNumber(out, t.Year, 4);
        }
        break;
      case 'M':
        if (count <= 2) {
          AppendNumber(out, t.Month, static_cast<int>(count));
        } else {
          *out += Pick(count == 3 ? s.ShortMonthNames : s.LongMonthNames, 12, t.Month - 1);
        }
        break;
      case 'N': AppendNumber(out, t.Minute, count >= 2 ? 2 : 1); break;
      case 'D':
        if (count <= 2) {
          AppendNumber(out, t.Day, static_cast<int>(count));
        } else if (count == 3) {
          *out += Pick(s.ShortDayNames, 7, t.DayOfWeek);
        } else if (count == 4) {
          *out += Pick(s.LongDayNames, 7, t.DayOfWeek);
        } else if (count == 5) {
          Append(out, s.ShortDateFormat, t, s, depth + 1);
        } else {
          Append(out, s.LongDateFormat, t, s, depth + 1);
        }
        break;
      case 'H': {
        int hour = t.Hour;
        if (twelveHour) {
          // On the 12-hour clock 0 becomes 12 and 13 becomes 1, while 12 stays 12.
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(out, hour, count >= 2 ? 2 : 1);
        break;
      }
      case 'S': AppendNumber(out, t.Second, count >= 2 ? 2 : 1); break;
      // z and zz give the millisecond without padding; zzz and longer pad it to three digits, so 7
      // becomes "007".
      case 'Z': AppendNumber(out, t.Millisecond, count >= 3 ? 3 : 1); break;
      case 'T':
        Append(out, count == 1 ? s.ShortTimeFormat : s.LongTimeFormat, t, s, depth + 1);
        break;
      case 'C':
        Append(out, s.ShortDateFormat, t, s, depth + 1);
        // Only an exact midnight shows the date alone; the millisecond is not looked at.
        if (t.Hour != 0 || t.Minute != 0 || t.Second != 0) {
          *out += ' ';
          Append(out, s.LongTimeFormat, t, s, depth + 1);
        }
        break;
      case 'A':
        if (StartsWithNoCase(format, i, "am/pm")) {
          // The case is kept as written, so "AM/PM" at 15:00 gives "PM"; count then skips the
          // whole marker.
          out->append(format.substr(t.Hour < 12 ? i : i + 3, 2));
          count = 5;
        } else if (StartsWithNoCase(format, i, "a/p")) {
          *out += format[t.Hour < 12 ? i : i + 2];
          count = 3;
        } else if (StartsWithNoCase(format, i, "ampm")) {
          *out += t.Hour < 12 ? s.TimeAMString : s.TimePMString;
          count = 4;
        } else {
          *out += c;
          count = 1;
        }
        break;
      case '/': *out += s.DateSeparator; break;
      case ':': *out += s.TimeSeparator; break;
      case '"':
      case '\'': {
        // Literal text ends at the matching quote; when there is none the rest of the format is
        // literal and count runs to its end.
        const size_t end = format.find(c, i + 1);
        const size_t stop = end == std::string_view::npos ? format.size() : end;
        out->append(format.substr(i + 1, stop - i - 1));
        count = (end == std::string_view::npos ? format.size() : end + 1) - i;
        break;
      }
      default:
        // Letters without a meaning, and every other character, are copied as written.
        out->append(format.substr(i, count));
        break;
    }
    // count covers the whole run, marker or quoted text, so no character is handled twice.
    i += count;
  }
}

}  // namespace

double EncodeDateTime(const DateTimeParts& p) {
  // 1899-12-30 is day 0, so 1900-01-01 12:00 gives 2 days plus 43200000 / 86400000, that is 2.5.
  const std::int64_t days =
      DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) -
      DaysFromCivil(1899, 12, 30);
  const double ms = ((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond;
  return static_cast<double>(days) + ms / 86400000.0;
}

void AppendDateTime(std::string* out, std::string_view format, const DateTimeParts& parts,
                    const FormatSettings& settings) {
  Append(out, format, parts, settings, 0);
}

std::string FormatDateTime(std::string_view format, const DateTimeParts& parts,
                           const FormatSettings& settings) {
  std::string out;
  AppendDateTime(&out, format, parts, settings);
  return out;
}

bool FormatShowsMilliseconds(std::string_view format) {
  // Locale formats are translated without milliseconds, so only the format's own letters count;
  // a "z" inside quotes is counted too, which only costs a needless rendering.
  return format.find_first_of("zZ") != std::string_view::npos;
}

}  // namespace kestrove
