// Fuzzes the support functions that take outside text: ParseInteger (against the rules written
// out again below), WordWrap, ExpandPath in both path styles, the wildcard matcher (against a
// plain dynamic-programming matcher) and the date-time formatter with arbitrary formats. The
// first byte picks the function; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "options/option_values.h"
#include "support/datetime.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/wildcard.h"

namespace {

using namespace kestrove;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The integer rules, written out once more: an optional sign, then digits, where a text longer
// than four characters whose fourth character from the end is the separator has the separator
// at every fourth place from the end; at most 2147483647.
bool ReferenceParseInteger(std::string_view s, char sep, std::int32_t* value) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  const bool grouped = s.size() > 4 && s[s.size() - 4] == sep;
  long long number = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t fromEnd = s.size() - i;
    if (grouped && fromEnd % 4 == 0) {
      if (s[i] != sep) return false;
      continue;
    }
    if (s[i] < '0' || s[i] > '9') return false;
    number = number * 10 + (s[i] - '0');
    if (number > 2147483647LL) return false;
  }
  *value = static_cast<std::int32_t>(negative ? -number : number);
  return true;
}

// Whole-string wildcard match by dynamic programming over byte positions: "*" any run of whole
// characters, "?" one character, every other byte itself; "*.*" matches everything. A character
// is one well-formed UTF-8 sequence, or one byte where none starts.
bool ReferenceMatch(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  const auto next = [name](size_t j) {
    std::uint32_t code = 0;
    const size_t length = DecodeUtf8(name, j, &code);
    return j + (length == 0 ? 1 : length);
  };
  std::vector<char> row(name.size() + 1, 0);
  row[0] = 1;
  for (const char p : pattern) {
    std::vector<char> following(name.size() + 1, 0);
    for (size_t j = 0; j <= name.size(); ++j) {
      if (p == '*') {
        if (row[j]) following[j] = 1;
        if (following[j] && j < name.size()) following[next(j)] = 1;
      } else if (row[j] && j < name.size() && (p == '?' || p == name[j])) {
        following[p == '?' ? next(j) : j + 1] = 1;
      }
    }
    row.swap(following);
  }
  return row[name.size()] != 0;
}

// Splits at the first NUL byte.
std::pair<std::string_view, std::string_view> Halves(std::string_view text) {
  const size_t at = text.find('\0');
  if (at == std::string_view::npos) return {text, std::string_view()};
  return {text.substr(0, at), text.substr(at + 1)};
}

platform::FormatSettings GermanLikeSettings() {
  platform::FormatSettings s;
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongDateFormat = "dddd, d. mmmm yyyy";
  s.LongTimeFormat = "hh:nn:ss";
  s.DateSeparator = ".";
  s.TimeAMString = "";
  s.TimePMString = "";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::uint8_t selector = data[0];
  const std::uint8_t a = data[1];
  const std::uint8_t b = data[2];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  switch (selector % 5) {
    case 0: {
      // The separator is never a digit: callers pass the locale's group separator.
      const char sep = (a >= '0' && a <= '9') ? ',' : static_cast<char>(a);
      std::int32_t got = -7;
      std::int32_t want = -7;
      const bool ok = ParseInteger(rest, sep, &got);
      Check(ok == ReferenceParseInteger(rest, sep, &want));
      Check(!ok || got == want);
      Check(ParseInteger(rest, sep) == ok);
      break;
    }
    case 1: {
      const auto [indent, text] = Halves(rest);
      static_cast<void>(WordWrap(text, indent, a % 8, b));
      break;
    }
    case 2: {
      const auto [text, base] = Halves(rest);
      for (const PathStyle style : {PathStyle::kWindows, PathStyle::kPosix}) {
        // The base stands once for a configuration file and once for the program.
        const std::string expanded = TOptionValueFileObject::ExpandPath(text, base, "", style);
        Check(TOptionValueFileObject::ExpandPath(text, "", base, style) == expanded);
        // The given text, with its separators made native, always stays at the end of the result.
        const std::string native = WithSeparators(text, style);
        Check(expanded.size() >= native.size() &&
              expanded.compare(expanded.size() - native.size(), native.size(), native) == 0);
        static_cast<void>(IsRelativePath(expanded, style));
        static_cast<void>(LastPathComponent(expanded, style));
        static_cast<void>(ChangeFileExt(expanded, ".conf", style));
      }
      break;
    }
    case 3: {
      const auto [name, pattern] = Halves(rest);
      // The matcher never matches more than the full search; on well-formed UTF-8 it matches
      // exactly as much. (Where bytes outside UTF-8 make characters overlap, its single
      // backtracking point may find less, which keeps files rather than deleting them.)
      const bool matches = WildcardMatch<char>(name, pattern);
      const bool reference = ReferenceMatch(name, pattern);
      Check(!matches || reference);
      if (IsValidUtf8(name) && IsValidUtf8(pattern)) Check(matches == reference);
      break;
    }
    case 4: {
      static const platform::FormatSettings cSettings;
      static const platform::FormatSettings germanSettings = GermanLikeSettings();
      const auto [format, parts] = Halves(rest);
      std::uint8_t p[6] = {};
      for (size_t i = 0; i < parts.size() && i < 6; ++i) p[i] = static_cast<std::uint8_t>(parts[i]);
      platform::DateTimeParts t;
      t.Year = 1601 + a * 32 + b % 32;
      t.Month = 1 + p[0] % 12;
      t.Day = 1 + p[1] % 31;
      t.Hour = p[2] % 24;
      t.Minute = p[3] % 60;
      t.Second = p[4] % 60;
      t.Millisecond = (p[5] * 4) % 1000;
      t.DayOfWeek = (p[0] + p[1]) % 7;
      const platform::FormatSettings& settings = (b & 0x80) ? germanSettings : cSettings;
      const std::string text = FormatDateTime(format, t, settings);
      std::string appended = "x";
      AppendDateTime(&appended, format, t, settings);
      Check(appended == "x" + text);
      static_cast<void>(FormatShowsMilliseconds(format));
      break;
    }
  }
  return 0;
}
