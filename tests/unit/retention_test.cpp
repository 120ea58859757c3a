// Ages with units and sizes with units or a percentage, as -a, --max-size and --min-free read
// them: every accepted form, every refused one, and the limits exact to the unit.
#include "support/retention.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kestrove {
namespace {

constexpr std::int64_t kTicksPerMinute = 600000000;
constexpr std::int64_t kMaxDays = 2147483647;

TEST(Retention, ParseAge) {
  struct Case {
    std::string text;
    char separator;
    bool valid;
    std::int64_t minutes;  // the age, when valid
    bool inDays;
  };
  const Case cases[] = {
      {"30", ',', true, 30 * 1440, true},
      {"0", ',', true, 0, true},
      {"+5", ',', true, 5 * 1440, true},
      {"-0", ',', true, 0, true},
      {"36h", ',', true, 36 * 60, false},
      {"90min", ',', true, 90, false},
      {"2w", ',', true, 2 * 10080, false},
      {"7d", ',', true, 7 * 1440, true},
      // Blanks at both ends are passed over, as the integer options always did.
      {" 36h\t", ',', true, 36 * 60, false},
      {"\r\n30 ", ',', true, 30 * 1440, true},
      // The locale's thousands separator, also before a unit.
      {"1,440min", ',', true, 1440, false},
      {"1.440min", '.', true, 1440, false},
      // The largest age in each unit, and one more.
      {"2147483647", ',', true, kMaxDays * 1440, true},
      {"2147483648", ',', false, 0, false},
      {"51539607528h", ',', true, kMaxDays * 1440, false},
      {"51539607529h", ',', false, 0, false},
      {"3092376451680min", ',', true, kMaxDays * 1440, false},
      {"3092376451681min", ',', false, 0, false},
      {"306783378w", ',', true, 306783378LL * 10080, false},
      {"306783379w", ',', false, 0, false},
      {"99999999999999999999h", ',', false, 0, false},
      // What people type, and what would be read as another cleanup.
      {"1.5h", ',', false, 0, false},
      {"h", ',', false, 0, false},
      {"3x", ',', false, 0, false},
      {"-1h", ',', false, 0, false},
      {"-1", ',', false, 0, false},
      {"3 h", ',', false, 0, false},
      {"36H", ',', false, 0, false},
      {"3M", ',', false, 0, false},
      {"3m", ',', false, 0, false},
      {"3hh", ',', false, 0, false},
      {"3dmin", ',', false, 0, false},
      {"", ',', false, 0, false},
      {"\xc2\xa0"
       "30",
       ',', false, 0, false},
      {"30 # days", ',', false, 0, false},
      {"3 0", ',', false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    TAge age;
    age.Count = 12345;
    EXPECT_EQ(ParseAge(c.text, c.separator, &age), c.valid);
    if (!c.valid) {
      EXPECT_EQ(age.Count, 12345) << "a refused text leaves the age alone";
      continue;
    }
    // Past 2^63 - 1 ticks the age saturates (see LargestAgeSaturates).
    constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(age.Ticks(),
              c.minutes > kMaxTicks / kTicksPerMinute ? kMaxTicks : c.minutes * kTicksPerMinute);
    EXPECT_EQ(age.InDays(), c.inDays);
  }
}

// The largest age is past what 64-bit ticks hold: it saturates, and no reference instant of a
// real clock lies that far after any file time.
TEST(Retention, LargestAgeSaturates) {
  TAge age;
  ASSERT_TRUE(ParseAge("2147483647d", ',', &age));
  EXPECT_EQ(age.Ticks(), std::numeric_limits<std::int64_t>::max());
  ASSERT_TRUE(ParseAge("29227w", ',', &age));
  EXPECT_EQ(age.Ticks(), 29227LL * 10080 * kTicksPerMinute);
}

TEST(Retention, ParseSizeLimit) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string text;
    bool percentAllowed;
    bool valid;
    std::uint64_t amount;
    bool percent;
  };
  const Case cases[] = {
      {"0", false, true, 0, false},
      {"1000", false, true, 1000, false},
      {"10K", false, true, 10240, false},
      {"10k", false, true, 10240, false},
      {"3M", false, true, 3ULL << 20, false},
      {"10G", false, true, 10ULL << 30, false},
      {"10g", false, true, 10ULL << 30, false},
      {"2T", false, true, 2ULL << 40, false},
      {" 10G\t", false, true, 10ULL << 30, false},
      {"9223372036854775807", false, true, kMax, false},
      {"9223372036854775808", false, false, 0, false},
      {"8388607T", false, true, 8388607ULL << 40, false},
      {"8388608T", false, false, 0, false},
      {"20%", true, true, 20, true},
      {"0%", true, true, 0, true},
      {"100%", true, true, 100, true},
      {"101%", true, false, 0, false},
      {"20%", false, false, 0, false},
      {"%", true, false, 0, false},
      {"G", false, false, 0, false},
      {"", false, false, 0, false},
      {"1.5G", false, false, 0, false},
      {"1,000", false, false, 0, false},
      {"+10", false, false, 0, false},
      {"-10", false, false, 0, false},
      {"10 G", false, false, 0, false},
      {"10GB", false, false, 0, false},
      {"10GiB", false, false, 0, false},
      {"10P", false, false, 0, false},
      {"10K%", true, false, 0, false},
      {"1 0", false, false, 0, false},
      {"\xc2\xa0"
       "10",
       false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    TSizeLimit limit{77, false};
    EXPECT_EQ(ParseSizeLimit(c.text, c.percentAllowed, &limit), c.valid);
    EXPECT_EQ(ParseSizeLimit(c.text, c.percentAllowed, nullptr), c.valid);
    if (!c.valid) {
      EXPECT_EQ(limit.Amount, 77u);
      continue;
    }
    EXPECT_EQ(limit.Amount, c.amount);
    EXPECT_EQ(limit.Percent, c.percent);
  }
}

// N% is met when free * 100 >= N * total, in whole bytes: the least such free space.
TEST(Retention, FreeBytesWanted) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    TSizeLimit limit;
    std::uint64_t total;
    std::uint64_t wanted;
  };
  const Case cases[] = {
      {{500, false}, 1000, 500}, {{20, true}, 1000, 200},
      {{20, true}, 1001, 201},   {{20, true}, 1004, 201},
      {{20, true}, 1005, 201},   {{20, true}, 1006, 202},
      {{0, true}, 1000, 0},      {{100, true}, 1000, 1000},
      {{100, true}, kMax, kMax}, {{50, true}, kMax, kMax / 2 + 1},
      {{1, true}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit.Amount) + (c.limit.Percent ? "% of " : " of ") +
                 std::to_string(c.total));
    const std::uint64_t wanted = c.limit.FreeBytesWanted(c.total);
    EXPECT_EQ(wanted, c.wanted);
    if (c.limit.Percent && c.total < kMax / 100) {
      EXPECT_GE(wanted * 100, c.limit.Amount * c.total);
      if (wanted > 0) {
        EXPECT_LT((wanted - 1) * 100, c.limit.Amount * c.total);
      }
    }
  }
}

}  // namespace
}  // namespace kestrove
