// The part of the platform interface that is the same on every system: standard output, ending
// the process and the cached format settings, on top of what internal.h asks of each system.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/internal.h"
#include "platform/platform.h"

namespace kestrove::platform {
namespace {

// Whether standard output is a console, decided once, on first use. Output that is not a console
// is fully buffered, so that a run writing many lines to a file or pipe makes few writes.
bool StdoutIsConsole() {
  static const bool console = [] {
    const bool isConsole = internal::SetUpStdout();
    if (!isConsole) {
      static char buffer[1 << 16];
      std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
    return isConsole;
  }();
  return console;
}

}  // namespace

const FormatSettings& UserFormatSettings() {
  static const FormatSettings settings = internal::ReadFormatSettings();
  return settings;
}

namespace {

// Writes `text` to standard output, a file or pipe getting it through OutputBytes when
// `convert`, else as it is.
bool WriteStdoutText(std::string_view text, bool convert) {
  const bool console = StdoutIsConsole();
  if (console) {
    // A console that takes the text through its own call has no stream state to check.
    switch (internal::WriteConsoleText(text)) {
      case internal::ConsoleWrite::kWritten: return true;
      case internal::ConsoleWrite::kFailed: return false;
      case internal::ConsoleWrite::kNotTaken: break;
    }
  }
  std::string storage;
  const std::string_view bytes = convert ? OutputBytes(text, &storage) : text;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (console && std::fflush(stdout) != 0) ok = false;
  // The error indicator stays set, so a failure of an earlier buffered write is seen here too.
  return ok && std::ferror(stdout) == 0;
}

}  // namespace

bool WriteStdout(std::string_view text) {
  return WriteStdoutText(text, true);
}

bool WriteStdoutUtf8(std::string_view text) {
  return WriteStdoutText(text, false);
}

bool FlushStdout() {
  const bool flushed = std::fflush(stdout) == 0;
  return flushed && std::ferror(stdout) == 0;
}

void EndProcess(int code) {
  std::exit(FlushStdout() ? code : kStdoutFailedExitCode);
}

ClockReading ReadClock() {
  return internal::ReadClock();
}

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  constexpr std::int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  constexpr FileTime kLargest = std::numeric_limits<FileTime>::max();
  if (seconds < -kEpochDifference) return 0;
  // In unsigned arithmetic, where the sum cannot overflow: seconds is at most INT64_MAX.
  const std::uint64_t since1601 =
      static_cast<std::uint64_t>(seconds) + static_cast<std::uint64_t>(kEpochDifference);
  if (since1601 > kLargest / kTicksPerSecond) return kLargest;
  const std::uint64_t ticks = since1601 * kTicksPerSecond;
  const std::int64_t clamped = std::clamp<std::int64_t>(nanoseconds, 0, 999999999);
  const auto fraction = static_cast<std::uint64_t>(clamped / 100);
  return ticks > kLargest - fraction ? kLargest : ticks + fraction;
}

DateTimeParts FileTimeToCalendar(FileTime time, std::int64_t utcOffset) {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
  // The local tick count, kept within 0..INT64_MAX without ever overflowing.
  std::int64_t local =
      time > static_cast<FileTime>(kLatest) ? kLatest : static_cast<std::int64_t>(time);
  if (utcOffset > 0) {
    local = local > kLatest - utcOffset ? kLatest : local + utcOffset;
  } else if (utcOffset < 0) {
    local = local < -utcOffset ? 0 : local + utcOffset;
  }
  const std::int64_t totalSeconds = local / kTicksPerSecond;
  const std::int64_t days = totalSeconds / 86400;
  const std::int64_t secondOfDay = totalSeconds % 86400;
  DateTimeParts p;
  // Days since 1601-01-01 to a proleptic Gregorian date (the civil-from-days method on 400-year
  // eras, counted from 0000-03-01); 1601-01-01 is day 584694 of that count.
  const std::int64_t z = days + 584694;
  const std::int64_t era = z / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  p.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  p.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  p.Year = static_cast<int>(y + (p.Month <= 2 ? 1 : 0));
  p.Hour = static_cast<int>(secondOfDay / 3600);
  p.Minute = static_cast<int>(secondOfDay / 60 % 60);
  p.Second = static_cast<int>(secondOfDay % 60);
  p.Millisecond = static_cast<int>(local % kTicksPerSecond / 10000);
  // 1601-01-01 was a Monday.
  p.DayOfWeek = static_cast<int>((days + 1) % 7);
  return p;
}

}  // namespace kestrove::platform
