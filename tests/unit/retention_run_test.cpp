// The run with ages in units, a size cap and a free-space target, on a directory and a clock in
// memory: the age boundary exact to the tick, what each rule deletes from the disk with and
// without an age rule and with the keep count binding, the free space read once through the
// directory, names outside the list, and fake runs that report exactly what real runs delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "support/retention.h"
#include "test_util.h"
#include "tool/cleanup_run.h"
#include "virtual_disk.h"

namespace kestrove {
namespace {

using platform::FileTime;
using platform::NativeString;
using testing::FixedClock;
using testing::Lines;
using testing::N;
using testing::VirtualDisk;
namespace pt = platform::testing;

constexpr FileTime kTicksPerHour = 36000000000ULL;
const FileTime kNow = platform::FileTimeFromUnix(1730116800, 0);

FileTime HoursAgo(double hours) {
  return kNow - static_cast<FileTime>(hours * static_cast<double>(kTicksPerHour));
}

// The rules of one run, as the options give them; empty text: not given.
struct Rules {
  Rules(std::string ageText = "", std::string maxSizeText = "", std::string minFreeText = "",
        std::int32_t keepCount = 0)
      : age(std::move(ageText)),
        maxSize(std::move(maxSizeText)),
        minFree(std::move(minFreeText)),
        keep(keepCount) {}
  std::string age;
  std::string maxSize;
  std::string minFree;
  std::int32_t keep = 0;
};

class RetentionRunTest : public ::testing::Test {
 protected:
  void SetUp() override { disk_.Dir = N("v") + NativeString(1, platform::kPathSeparator); }

  void Add(const std::string& name, FileTime time, std::uint64_t inode, std::uint64_t size = 0,
           std::uint64_t allocated = 0, std::uint32_t links = 1) {
    VirtualDisk::Entry entry{N(name), time, inode, true, 0, size};
    entry.Allocated = allocated;
    entry.Links = links;
    disk_.Entries.push_back(entry);
  }

  // Sets the run's settings from `rules` as the program does from its options.
  void Apply(const Rules& rules, bool fake) {
    run_.Reset();
    run_.Settings.WorkDir = platform::FromNative(disk_.Dir);
    run_.Settings.Fake = fake;
    run_.Settings.KeepCount = rules.keep;
    if (!rules.age.empty()) {
      ASSERT_TRUE(ParseAge(rules.age, ',', &run_.Settings.Age)) << rules.age;
      run_.Settings.AgeText = rules.age;
    }
    if (!rules.maxSize.empty()) {
      run_.Settings.MaxSize.emplace();
      ASSERT_TRUE(ParseSizeLimit(rules.maxSize, false, &*run_.Settings.MaxSize));
      run_.Settings.MaxSizeText = rules.maxSize;
    }
    if (!rules.minFree.empty()) {
      run_.Settings.MinFree.emplace();
      ASSERT_TRUE(ParseSizeLimit(rules.minFree, true, &*run_.Settings.MinFree));
      run_.Settings.MinFreeText = rules.minFree;
    }
    run_.Settings.AgeRule = !rules.age.empty() || (rules.maxSize.empty() && rules.minFree.empty());
  }

  // Runs with `rules` and returns the names left on the disk.
  std::vector<std::string> RunWith(const Rules& rules, bool fake = false, int expectedCode = 0) {
    Apply(rules, fake);
    EXPECT_EQ(run_.Run({}, &clock_, &disk_), expectedCode) << run_.Log.Output;
    return disk_.Names();
  }

  // The lines of the last run that start with `prefix`, without it; or that contain `part`.
  std::vector<std::string> LinesWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines(run_.Log.Output)) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  // The names the last run deleted or, in fake mode, reported.
  std::vector<std::string> Reported() const {
    std::vector<std::string> names;
    for (const std::string& line : LinesWith("deleting (age=")) {
      names.push_back(line.substr(line.rfind(platform::kPathSeparator) + 1));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  VirtualDisk disk_;
  FixedClock clock_{{kNow, kTicksPerHour}};
  testing::CleanupFixture run_{3};
};

// Each unit compares whole ticks: a file exactly as old as the age stays, one tick older goes.
// The "older than" line shows days as a number of days, every other unit as given.
TEST_F(RetentionRunTest, AgeUnitsExactToTheTick) {
  struct Case {
    std::string age;
    FileTime ticks;
    std::string olderLine;
  };
  const Case cases[] = {
      {"36h", 36 * kTicksPerHour, "1 files are older than 36h"},
      {"90min", 90 * kTicksPerHour / 60, "1 files are older than 90min"},
      {"2w", 14 * pt::kTicksPerDay, "1 files are older than 2w"},
      {"3d", 3 * pt::kTicksPerDay, "1 files are older than 3 days"},
      {"3", 3 * pt::kTicksPerDay, "1 files are older than 3 days"},
  };
  for (const bool fake : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.age + (fake ? " fake" : " real"));
      disk_.Entries.clear();
      Add("older.log", kNow - c.ticks - 1, 1);
      Add("exact.log", kNow - c.ticks, 2);
      Add("younger.log", kNow - c.ticks + 1, 3);
      const std::vector<std::string> left = RunWith({c.age}, fake);
      EXPECT_EQ(LinesWith("files are older than"), std::vector<std::string>{c.olderLine});
      EXPECT_EQ(Reported(), std::vector<std::string>{"older.log"});
      if (fake) {
        EXPECT_EQ(left.size(), 3u);
      } else {
        EXPECT_EQ(left, (std::vector<std::string>{"exact.log", "younger.log"}));
      }
    }
  }
}

// Five files of 100 bytes, 50 to 10 hours old. The cap deletes the oldest while the files that
// stay total more than it; with -a it adds to what the age takes; the keep count binds both.
TEST_F(RetentionRunTest, MaxSizeWithAndWithoutAge) {
  struct Case {
    const char* name;
    Rules rules;
    std::vector<std::string> left;
    std::vector<std::string> ruleLines;
  };
  const Case cases[] = {
      {"CapAlone", {"", "250"}, {"c.log", "d.log"}, {"3 more files go for --max-size=250"}},
      {"CapExactlyMet",
       {"", "300"},
       {"b.log", "c.log", "d.log"},
       {"2 more files go for --max-size=300"}},
      {"AgeAndCap",
       {"45h", "1K"},
       {"a.log", "b.log", "c.log", "d.log"},
       {"1 files are older than 45h", "0 more files go for --max-size=1K"}},
      {"AgeThenCap",
       {"45h", "150"},
       {"d.log"},
       {"1 files are older than 45h", "3 more files go for --max-size=150"}},
      {"KeepBinds", {"", "0", "", 2}, {"c.log", "d.log"}, {"3 more files go for --max-size=0"}},
      {"KeepBindsTheAgeToo",
       {"1h", "0", "", 4},
       {"a.log", "b.log", "c.log", "d.log"},
       {"5 files are older than 1h", "0 more files go for --max-size=0"}},
  };
  for (const bool fake : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fake ? " fake" : " real"));
      disk_.Entries.clear();
      Add("old.log", HoursAgo(50), 1, 100);
      Add("a.log", HoursAgo(40), 2, 100);
      Add("b.log", HoursAgo(30), 3, 100);
      Add("c.log", HoursAgo(20), 4, 100);
      Add("d.log", HoursAgo(10), 5, 100);
      const std::vector<std::string> all = disk_.Names();
      const std::vector<std::string> left = RunWith(c.rules, fake);
      std::vector<std::string> rules = LinesWith("files are older than");
      for (const std::string& line : LinesWith("more files go for")) rules.push_back(line);
      EXPECT_EQ(rules, c.ruleLines);
      std::vector<std::string> gone;
      for (const std::string& name : all) {
        if (std::find(c.left.begin(), c.left.end(), name) == c.left.end()) gone.push_back(name);
      }
      std::sort(gone.begin(), gone.end());
      EXPECT_EQ(Reported(), gone);
      EXPECT_EQ(left, fake ? all : c.left);
    }
  }
}

// The free-space target: free space read once, through the directory, before the first
// removal; each removal frees the file's allocated size; a file with a name outside the list
// frees nothing. Also where the enumeration does not tell the link count (as on Windows).
TEST_F(RetentionRunTest, MinFreeThroughTheDiskSeam) {
  struct Case {
    const char* name;
    Rules rules;
    std::uint64_t freeBytes;
    std::uint32_t linksOfOldest;
    std::vector<std::string> left;
    std::string line;
  };
  const Case cases[] = {
      {"Bytes", {"", "", "300"}, 100, 1, {"c.log", "d.log"}, "2 more files go for --min-free=300"},
      {"MetAlready",
       {"", "", "300"},
       300,
       1,
       {"a.log", "b.log", "c.log", "d.log"},
       "0 more files go for --min-free=300"},
      {"Percent",
       {"", "", "30%"},
       100,
       1,
       {"c.log", "d.log"},
       "2 more files go for --min-free=30%"},
      {"PercentMet",
       {"", "", "10%"},
       100,
       1,
       {"a.log", "b.log", "c.log", "d.log"},
       "0 more files go for --min-free=10%"},
      {"NameOutsideTheList",
       {"", "", "300"},
       100,
       2,
       {"d.log"},
       "3 more files go for --min-free=300"},
      {"KeepBinds",
       {"", "", "1T", 3},
       0,
       1,
       {"b.log", "c.log", "d.log"},
       "1 more files go for --min-free=1T"},
      {"AfterAge", {"30h", "", "300"}, 0, 1, {"d.log"}, "2 more files go for --min-free=300"},
  };
  for (const bool onRequest : {false, true}) {
    for (const bool fake : {true, false}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (fake ? " fake" : " real") +
                     (onRequest ? " links on request" : ""));
        disk_.Entries.clear();
        disk_.LinkCountOnRequest = onRequest;
        disk_.FreeBytes = c.freeBytes;
        disk_.TotalBytes = 1000;
        disk_.FreeSpaceReads = 0;
        Add("a.log", HoursAgo(40), 1, 100, 128, c.linksOfOldest);
        Add("b.log", HoursAgo(30), 2, 100, 128);
        Add("c.log", HoursAgo(20), 3, 100, 128);
        Add("d.log", HoursAgo(10), 4, 100, 128);
        const std::vector<std::string> all = disk_.Names();
        const std::vector<std::string> left = RunWith(c.rules, fake);
        EXPECT_EQ(disk_.FreeSpaceReads, 1);
        EXPECT_EQ(LinesWith("more files go for"), std::vector<std::string>{c.line});
        std::vector<std::string> gone;
        for (const std::string& name : all) {
          if (std::find(c.left.begin(), c.left.end(), name) == c.left.end()) gone.push_back(name);
        }
        EXPECT_EQ(Reported(), gone);
        EXPECT_EQ(left, fake ? all : c.left);
      }
    }
  }
}

// Without an age rule no "older than" line is written, and a size rule alone decides; an empty
// list reads no free space.
TEST_F(RetentionRunTest, NoAgeRuleNoOlderLine) {
  Add("a.log", HoursAgo(1000), 1, 10);
  RunWith({"", "1K"});
  EXPECT_TRUE(LinesWith("older than").empty()) << run_.Log.Output;
  EXPECT_EQ(disk_.Names(), std::vector<std::string>{"a.log"});
  disk_.Entries.clear();
  disk_.FreeSpaceReads = 0;
  RunWith({"", "", "99%"});
  EXPECT_EQ(disk_.FreeSpaceReads, 0);
  EXPECT_EQ(LinesWith("more files go for"),
            std::vector<std::string>{"0 more files go for --min-free=99%"});
}

// Free space that cannot be read removes nothing for the target, and the run does not end as a
// success; the age rule still does its part.
TEST_F(RetentionRunTest, FreeSpaceThatCannotBeReadIsAnError) {
  for (const bool fake : {true, false}) {
    SCOPED_TRACE(fake ? "fake" : "real");
    disk_.Entries.clear();
    disk_.FreeSpaceError = 5;
    Add("old.log", HoursAgo(100), 1, 100, 128);
    Add("new.log", HoursAgo(1), 2, 100, 128);
    RunWith({"", "", "1T"}, fake, 5);
    EXPECT_EQ(LinesWith("free space"),
              std::vector<std::string>{"reading free space of directory " +
                                       platform::FromNative(disk_.Dir) + " - failed with error 5"});
    EXPECT_EQ(disk_.Names().size(), 2u);
    RunWith({"2d", "", "1T"}, fake, 5);
    EXPECT_EQ(Reported(), std::vector<std::string>{"old.log"});
  }
}

}  // namespace
}  // namespace kestrove
