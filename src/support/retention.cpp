/*
 * Reads age and size texts into TAge and TSizeLimit and turns them into ticks or bytes. One unit
 * table serves both ParseAge, which strips one unit suffix, and Ticks, which scales by the unit's
 * minutes. Each bound is checked before a multiplication, so parsing and converting never
 * overflow.
 */
#include "support/retention.h"

#include <limits>
#include <string>

#include "support/text.h"

namespace kestrove {
namespace {

// One minute is 60 seconds of 10,000,000 ticks of 100 ns each.
constexpr std::int64_t kTicksPerMinute = 600000000;
constexpr std::int64_t kMaxDays = 2147483647;

struct UnitInfo {
  const char* suffix;
  TAgeUnit unit;
  std::int64_t minutes;
};

// The age units, each with its length in minutes.
constexpr UnitInfo kAgeUnits[] = {
    {"min", auMinutes, 1}, {"h", auHours, 60}, {"d", auDays, 1440}, {"w", auWeeks, 10080}};

std::int64_t MinutesPer(TAgeUnit unit) {
  for (const UnitInfo& info : kAgeUnits) {
    if (info.unit == unit) return info.minutes;
  }
  // A unit outside the table counts as a day.
  return 1440;
}

}  // namespace

std::int64_t TAge::Ticks() const {
  const std::int64_t perUnit = MinutesPer(Unit) * kTicksPerMinute;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Saturates instead of overflowing: for weeks perUnit is 6,048,000,000,000, so a Count above
  // 1,525,028 returns the largest int64.
  if (Count > kMax / perUnit) return kMax;
  if (Count < -(kMax / perUnit)) return -kMax;
  return Count * perUnit;
}

bool ParseAge(std::string_view text, char separator, TAge* age) {
  const std::string trimmed = TrimBy(text, IsSpace);
  std::string_view number(trimmed);
  TAge parsed;
  for (const UnitInfo& info : kAgeUnits) {
    const std::string_view suffix(info.suffix);
    // Only one suffix is removed, tried in table order with "min" first, so "90min" leaves "90".
    if (number.size() >= suffix.size() && number.substr(number.size() - suffix.size()) == suffix) {
      number.remove_suffix(suffix.size());
      parsed.Unit = info.unit;
      parsed.UnitGiven = true;
      break;
    }
  }
  // The unit follows the last digit directly: "3 h" leaves "3 ", which is no number.
  if (!ParseInteger64(number, separator, &parsed.Count) || parsed.Count < 0) return false;
  const std::int64_t minutes = MinutesPer(parsed.Unit);
  // The bound is 2147483647 days expressed in the given unit: in hours Count may reach
  // 51,539,607,528.
  if (parsed.Count > kMaxDays * 1440 / minutes) return false;
  *age = parsed;
  return true;
}

std::uint64_t TSizeLimit::FreeBytesWanted(std::uint64_t totalBytes) const {
  if (!Percent) return Amount;
  // N * total / 100, rounded up, in parts: N * (100q + r) / 100 = N * q + N * r / 100.
  const std::uint64_t whole = totalBytes / 100;
  const std::uint64_t rest = totalBytes % 100;
  // Example: 20% of 1,000,000,050 bytes gives 20 × 10,000,000 + (20 × 50 + 99) / 100 =
  // 200,000,010. Amount is at most 100 here, so the first product stays within totalBytes and the
  // second below 10,000.
  return Amount * whole + (Amount * rest + 99) / 100;
}

bool ParseSizeLimit(std::string_view text, bool percentAllowed, TSizeLimit* limit) {
  const std::string trimmed = TrimBy(text, IsSpace);
  std::string_view digits(trimmed);
  TSizeLimit parsed;
  unsigned shift = 0;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'k':
      case 'K': shift = 10; break;
      case 'm':
      case 'M': shift = 20; break;
      case 'g':
      case 'G': shift = 30; break;
      case 't':
      case 'T': shift = 40; break;
      case '%': parsed.Percent = true; break;
      default: break;
    }
    // Only one trailing letter or '%' is stripped. "10KB" ends in 'B', which then fails as a
    // non-digit, and "K" alone leaves no digits.
    if (shift != 0 || parsed.Percent) digits.remove_suffix(1);
  }
  if (digits.empty() || (parsed.Percent && !percentAllowed)) return false;
  constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::int64_t>::max();
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Each digit is checked against 2^63 - 1 before it is added.
    if (number > (kMaxBytes - digit) / 10) return false;
    number = number * 10 + digit;
  }
  // The bound shrinks with the unit: with T at most 8,388,607 fits, so "8T" gives 8 << 40 bytes.
  if (parsed.Percent ? number > 100 : number > (kMaxBytes >> shift)) return false;
  parsed.Amount = parsed.Percent ? number : number << shift;
  // With a null limit the call only checks the text.
  if (limit != nullptr) *limit = parsed;
  return true;
}

}  // namespace kestrove
