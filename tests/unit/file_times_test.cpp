// File times from POSIX times and to calendar times: every input, up to INT64_MAX seconds, maps
// without overflow, saturating at the ends of the file-time range. Pure arithmetic, the same on
// both builds; the sanitizer suite runs these rows too.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/platform.h"

namespace kestrove {
namespace {

using platform::FileTime;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr FileTime kLargest = std::numeric_limits<FileTime>::max();
// The last POSIX second a file time holds (in the year 60056): its ticks end at UINT64_MAX.
constexpr std::int64_t kLastWholeSecond = 1833029933770;

TEST(FileTimeFromUnix, SaturatesWithoutOverflow) {
  struct Case {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    FileTime expected;
  };
  const Case cases[] = {
      {0, 0, 116444736000000000ULL},
      {0, 999999999, 116444736009999999ULL},
      {-11644473600, 0, 0},  // 1601-01-01
      {-11644473601, 999999999, 0},
      {kInt64Min, 0, 0},
      // Just below the saturation point: the last whole second, and its last tick.
      {kLastWholeSecond, 0, 18446744073700000000ULL},
      {kLastWholeSecond, 955161500, kLargest},
      // Just above it: one tick more, the next second.
      {kLastWholeSecond, 955161600, kLargest},
      {kLastWholeSecond + 1, 0, kLargest},
      {kInt64Max - 11644473600, 0, kLargest},
      {kInt64Max, 999999999, kLargest},
      {kInt64Max, 0, kLargest},
      // Nanoseconds outside their range are clamped.
      {0, -1, 116444736000000000ULL},
      {0, 2000000000, 116444736009999999ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.seconds << " s " << c.nanoseconds << " ns");
    EXPECT_EQ(platform::FileTimeFromUnix(c.seconds, c.nanoseconds), c.expected);
  }
}

TEST(FileTimeToCalendar, ConvertsWithTheGivenOffsetAndSaturates) {
  constexpr std::int64_t kHour = 36000000000;
  struct Case {
    FileTime time;
    std::int64_t offset;
    platform::DateTimeParts expected;
  };
  const FileTime unixEpoch = 116444736000000000ULL;
  const Case cases[] = {
      {unixEpoch, 0, {1970, 1, 1, 0, 0, 0, 0, 4}},
      {unixEpoch, 2 * kHour, {1970, 1, 1, 2, 0, 0, 0, 4}},
      {unixEpoch, -5 * kHour, {1969, 12, 31, 19, 0, 0, 0, 3}},
      {0, 0, {1601, 1, 1, 0, 0, 0, 0, 1}},
      // Before 1601 once shifted: 1601 itself.
      {0, -kHour, {1601, 1, 1, 0, 0, 0, 0, 1}},
      // 2024-02-29 23:59:59.999 UTC, a leap day.
      {platform::FileTimeFromUnix(1709251199, 999000000), 0, {2024, 2, 29, 23, 59, 59, 999, 4}},
      // The largest signed tick count, also from beyond it and shifted past it.
      {static_cast<FileTime>(kInt64Max), 0, {30828, 9, 14, 2, 48, 5, 477, 4}},
      {kLargest, 0, {30828, 9, 14, 2, 48, 5, 477, 4}},
      {static_cast<FileTime>(kInt64Max) - 1, kInt64Max, {30828, 9, 14, 2, 48, 5, 477, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.time << " + " << c.offset);
    const platform::DateTimeParts p = platform::FileTimeToCalendar(c.time, c.offset);
    EXPECT_EQ(p.Year, c.expected.Year);
    EXPECT_EQ(p.Month, c.expected.Month);
    EXPECT_EQ(p.Day, c.expected.Day);
    EXPECT_EQ(p.Hour, c.expected.Hour);
    EXPECT_EQ(p.Minute, c.expected.Minute);
    EXPECT_EQ(p.Second, c.expected.Second);
    EXPECT_EQ(p.Millisecond, c.expected.Millisecond);
    EXPECT_EQ(p.DayOfWeek, c.expected.DayOfWeek);
  }
}

}  // namespace
}  // namespace kestrove
