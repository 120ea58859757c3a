// The cleanup run on a directory and a clock in memory: one file under several names, one UTC
// offset per run, entries that cannot be examined, the run's own log file, the log file opened
// before the first removal, and the exact age boundary, to the tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing.h"
#include "test_util.h"
#include "tool/cleanup_run.h"
#include "virtual_disk.h"

namespace kestrove {
namespace {

using platform::FileTime;
using platform::NativeString;
using testing::ExitCalled;
using testing::FixedClock;
using testing::Lines;
using testing::N;
using testing::VirtualDisk;
namespace pt = platform::testing;

constexpr std::int64_t kTicksPerHour = 36000000000;
constexpr double kDayTicks = static_cast<double>(pt::kTicksPerDay);

// 2024-10-28 12:00:00 UTC, the day after Europe's autumn daylight-saving change.
const FileTime kNow = platform::FileTimeFromUnix(1730116800, 0);

// A time `days` days before kNow, to the tick.
FileTime DaysAgo(double days) {
  return kNow - static_cast<FileTime>(days * kDayTicks);
}

// How a run writes its lines.
enum class Output { kStandard, kLogFile };

class CleanupSeamsTest : public ::testing::TestWithParam<Output> {
 protected:
  void SetUp() override {
    disk_.Dir = N("v") + NativeString(1, platform::kPathSeparator);
    run_.Settings.WorkDir = platform::FromNative(disk_.Dir);
    if (GetParam() == Output::kLogFile) {
      run_.Log.LogFile = N("run.txt");
      run_.Log.SetFileWriter([this](const NativeString&, std::string_view data) {
        logFile_ += data;
        return 0;
      });
    }
  }

  // Empties the disk and what the last run wrote, for the next row of a table.
  void ResetRow() {
    disk_.Entries.clear();
    run_.Log.Output.clear();
    logFile_.clear();
  }
  void Add(const std::string& name, FileTime time, std::uint64_t inode, int examineError = 0) {
    disk_.Entries.push_back({N(name), time, inode, true, examineError});
  }
  // Runs the cleanup and returns its lines, wherever they went.
  std::vector<std::string> Run(int expectedCode, const std::function<void()>& afterScan = {}) {
    EXPECT_EQ(run_.Run(afterScan, &clock_, &disk_), expectedCode);
    return Lines(GetParam() == Output::kLogFile ? logFile_ : run_.Log.Output);
  }
  std::string Path(const std::string& name) const { return run_.Settings.WorkDir + name; }

  VirtualDisk disk_;
  FixedClock clock_{{kNow, kTicksPerHour}};
  testing::CleanupFixture run_{1};
  std::string logFile_;
};

// A file renamed while the directory is read shows under its old and its new name; log rotation
// does that. Both names are one file: it takes one keep place, so old2.log stays.
TEST_P(CleanupSeamsTest, RenamedDuringTheReadKeepsOnePlace) {
  Add("old1.log", DaysAgo(10), 1);
  Add("app8.log", DaysAgo(1), 8);
  Add("old2.log", DaysAgo(9), 2);
  Add("app29.log", DaysAgo(1), 8);
  run_.Settings.KeepCount = 2;
  // By the time of the removals the old name is gone.
  const auto rename = [this] { disk_.Entries.erase(disk_.Entries.begin() + 1); };
  EXPECT_EQ(Run(0, rename), std::vector<std::string>{"deleting (age=10.00): " + Path("old1.log")});
  EXPECT_EQ(disk_.Names(), (std::vector<std::string>{"old2.log", "app29.log"}));
}

// A file with several names goes as a whole: each removed name has its line, and a name already
// gone (the old name of a renamed file) is passed over without one. A name that names another
// file by then (swapped) is not gone: it fails with error 2 and exit code 5, the new file stays,
// and the file's other name is still removed. When no name can be removed the failures are
// reported.
TEST_P(CleanupSeamsTest, OneFileUnderSeveralNamesGoesAsAWhole) {
  // What becomes of a name of the file between the scan and the removals.
  enum Fate { kThere, kGone, kSwapped };
  struct Case {
    const char* name;
    Fate a;                          // of a.log, the older name
    Fate b;                          // of b.log
    std::vector<std::string> lines;  // "%s" stands for the directory
    std::vector<std::string> left;
    int code;
  };
  const Case cases[] = {
      {"HardLinks",
       kThere,
       kThere,
       {"deleting (age=10.00): %sa.log", "deleting (age=10.00): %sb.log"},
       {"young.log"},
       0},
      {"RenamedOldNameGone", kGone, kThere, {"deleting (age=10.00): %sb.log"}, {"young.log"}, 0},
      {"AllNamesGone",
       kGone,
       kGone,
       {"deleting (age=10.00): %sa.log - failed with error 2",
        "deleting (age=10.00): %sb.log - failed with error 2"},
       {"young.log"},
       5},
      {"SecondNameSwapped",
       kThere,
       kSwapped,
       {"deleting (age=10.00): %sa.log", "deleting (age=10.00): %sb.log - failed with error 2"},
       {"young.log", "b.log"},
       5},
      {"FirstNameSwapped",
       kSwapped,
       kThere,
       {"deleting (age=10.00): %sa.log - failed with error 2", "deleting (age=10.00): %sb.log"},
       {"young.log", "a.log"},
       5},
      {"OneNameGoneTheOtherSwapped",
       kGone,
       kSwapped,
       {"deleting (age=10.00): %sa.log - failed with error 2",
        "deleting (age=10.00): %sb.log - failed with error 2"},
       {"young.log", "b.log"},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRow();
    Add("a.log", DaysAgo(10), 4);
    Add("young.log", DaysAgo(1), 5);
    Add("b.log", DaysAgo(10), 4);
    run_.Settings.KeepCount = 1;
    // Gone: the entry is taken out. Swapped: another file (inode 9) takes the name, with the
    // same time, as a rename onto the name leaves it.
    const auto change = [&](const std::string& name, Fate fate) {
      const auto entry =
          std::find_if(disk_.Entries.begin(), disk_.Entries.end(),
                       [&](const VirtualDisk::Entry& e) { return e.Name == N(name); });
      if (fate == kGone) disk_.Entries.erase(entry);
      if (fate == kSwapped) {
        disk_.Entries.erase(entry);
        Add(name, DaysAgo(10), 9);
      }
    };
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) {
      expected.push_back(line.substr(0, line.find("%s")) + run_.Settings.WorkDir +
                         line.substr(line.find("%s") + 2));
    }
    EXPECT_EQ(Run(c.code,
                  [&] {
                    change("a.log", c.a);
                    change("b.log", c.b);
                  }),
              expected);
    EXPECT_EQ(disk_.Names(), c.left);
  }
}

// The names of one file may lie further apart in the list than one batch of removals: the later
// name is removed with the first, and its line comes in its place after all lines between them;
// a name that was gone already (renamed before the removals) gets none.
TEST_P(CleanupSeamsTest, NamesOfOneFileFarApartInTheList) {
  constexpr int kBetween = 4200;
  const std::string first = "deleting (age=10.00): " + Path("first.log");
  const std::string last = "deleting (age=2.00): " + Path("last.log");
  struct Case {
    const char* name;
    const char* gone;               // the name that is gone by the removals, or null
    std::vector<std::string> ends;  // the first and the last line
  };
  const Case cases[] = {
      {"HardLinks", nullptr, {first, last}},
      {"FirstNameGone", "first.log", {"deleting (age=5.00): " + Path("10000.log"), last}},
      {"LastNameGone",
       "last.log",
       {first, "deleting (age=5.00): " + Path(std::to_string(10000 + kBetween - 1) + ".log")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRow();
    Add("first.log", DaysAgo(10), 1);
    for (int i = 0; i < kBetween; ++i)
      Add(std::to_string(10000 + i) + ".log", DaysAgo(5), static_cast<std::uint64_t>(2 + i));
    Add("last.log", DaysAgo(2), 1);
    Add("young.log", DaysAgo(0.5), 9999);
    run_.Settings.Age.Count = 1;
    const auto rename = [&] {
      if (c.gone)
        disk_.Entries.erase(
            std::find_if(disk_.Entries.begin(), disk_.Entries.end(),
                         [&](const VirtualDisk::Entry& e) { return e.Name == N(c.gone); }));
    };
    const std::vector<std::string> lines = Run(0, rename);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kBetween + (c.gone ? 1 : 2)));
    EXPECT_EQ(lines.front(), c.ends.front());
    EXPECT_EQ(lines.back(), c.ends.back());
    EXPECT_EQ(disk_.Names(), std::vector<std::string>{"young.log"});
  }
}

// Names of one file are kept together too: with two keep places the file and young.log stay.
TEST_P(CleanupSeamsTest, OneFileUnderSeveralNamesIsKeptAsAWhole) {
  Add("a.log", DaysAgo(10), 4);
  Add("b.log", DaysAgo(10), 4);
  Add("young.log", DaysAgo(1), 5);
  Add("old.log", DaysAgo(20), 6);
  run_.Settings.KeepCount = 2;
  EXPECT_EQ(Run(0), std::vector<std::string>{"deleting (age=20.00): " + Path("old.log")});
  EXPECT_EQ(disk_.Names(), (std::vector<std::string>{"a.log", "b.log", "young.log"}));
}

// Entries are first grouped by a 32-bit hash of their identity; distinct files whose hashes are
// equal must still count as two. Here b.log's inode is a.log's plus the inverse of the hash's
// multiplier, so the two products differ by one and (but for a carry) share their upper half,
// and c.log is a second name of a.log: three files, of which the oldest goes with both names.
TEST_P(CleanupSeamsTest, FilesWhoseIdentitiesHashAlikeStayApart) {
  constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
  std::uint64_t inverse = kMultiplier;  // Newton's iteration: each step doubles the exact bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - kMultiplier * inverse;
  ASSERT_EQ(kMultiplier * inverse, 1U);
  const std::uint64_t inode = 4;
  Add("a.log", DaysAgo(10), inode);
  Add("b.log", DaysAgo(9), inode + inverse);
  Add("c.log", DaysAgo(8), inode);
  Add("young.log", DaysAgo(1), 5);
  run_.Settings.KeepCount = 2;
  EXPECT_EQ(Run(0), (std::vector<std::string>{"deleting (age=10.00): " + Path("a.log"),
                                              "deleting (age=8.00): " + Path("c.log")}));
  EXPECT_EQ(disk_.Names(), (std::vector<std::string>{"b.log", "young.log"}));
}

// Ages are measured to the tick: a file exactly AgeMin days old is kept, one 100 ns older goes.
TEST_P(CleanupSeamsTest, ExactAgeBoundary) {
  run_.Settings.Age.Count = 3;
  Add("exact.log", kNow - 3 * pt::kTicksPerDay, 1);
  Add("older.log", kNow - 3 * pt::kTicksPerDay - 1, 2);
  Add("future.log", kNow + 1, 3);
  EXPECT_EQ(Run(0), std::vector<std::string>{"deleting (age=3.00): " + Path("older.log")});
  EXPECT_EQ(disk_.Names(), (std::vector<std::string>{"exact.log", "future.log"}));
}

// One UTC offset per run, the one in force at the reference instant: every age is the time that
// really passed, whatever the offset, also when the file was written before a daylight-saving
// change (2.98 days before kNow was summer time in Europe), and dates are shown with that offset.
TEST_P(CleanupSeamsTest, OneUtcOffsetPerRun) {
  struct Case {
    std::int64_t offsetHours;
    std::string date;  // of the file at 2.98 days, as the level-4 list shows it
  };
  const Case cases[] = {{1, "10/25/24 13:28:48"},
                        {2, "10/25/24 14:28:48"},
                        {0, "10/25/24 12:28:48"},
                        {-5, "10/25/24 07:28:48"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offsetHours);
    ResetRow();
    clock_.Reading.UtcOffset = c.offsetHours * kTicksPerHour;
    Add("a.log", DaysAgo(2.98), 1);
    Add("b.log", DaysAgo(3.01), 2);
    run_.Settings.Age.Count = 3;
    run_.Log.Verbose = 4;
    const std::vector<std::string> lines = Run(0);
    run_.Log.Verbose = 1;
    const auto has = [&lines](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("index=1, Filename=a.log, age=2.98, date=" + c.date))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("deleting (age=3.01): " + Path("b.log")));
    EXPECT_TRUE(has("skipped (age 2.98): " + Path("a.log")));
    EXPECT_EQ(disk_.Names(), std::vector<std::string>{"a.log"});
  }
}

// An entry that cannot be examined, or a read that fails part-way, is one line and exit code 5;
// the run goes on with what it read. An entry that is gone by then is no error.
TEST_P(CleanupSeamsTest, ScanErrorsAreNeverLost) {
  struct Case {
    const char* name;
    std::vector<int> examineErrors;  // of a.log, bad1.log, b.log, bad2.log, c.log
    std::size_t readFailsAfter;      // 0: the read does not fail
    int code;
    std::vector<std::string> lines;  // "%s" stands for the directory
    std::vector<std::string> left;
  };
  const std::vector<std::string> all = {"a.log", "bad1.log", "b.log", "bad2.log", "c.log"};
  const Case cases[] = {
      {"OneEntryFails",
       {0, 5, 0, 0, 0},
       0,
       5,
       {"reading directory %s - failed with error 5", "deleting (age=10.00): %sa.log",
        "deleting (age=8.00): %sb.log", "deleting (age=7.00): %sbad2.log"},
       {"bad1.log", "c.log"}},
      // The first error is the one named, once.
      {"TwoEntriesFail",
       {0, 13, 0, 5, 0},
       0,
       5,
       {"reading directory %s - failed with error 13", "deleting (age=10.00): %sa.log",
        "deleting (age=8.00): %sb.log"},
       {"bad1.log", "bad2.log", "c.log"}},
      {"ReadFailsPartWay",
       {0, 0, 0, 0, 0},
       2,
       5,
       {"reading directory %s - failed with error 5", "deleting (age=10.00): %sa.log"},
       {"bad1.log", "b.log", "bad2.log", "c.log"}},
      {"EntryGoneMeanwhile",
       {0, 2, 0, 2, 0},
       0,
       0,
       {"deleting (age=10.00): %sa.log", "deleting (age=8.00): %sb.log"},
       {"bad1.log", "bad2.log", "c.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRow();
    const double ages[] = {10, 9, 8, 7, 1};
    for (std::size_t i = 0; i < all.size(); ++i)
      Add(all[i], DaysAgo(ages[i]), i + 1, c.examineErrors[i]);
    disk_.ReadError = c.readFailsAfter ? 5 : 0;
    disk_.ReadFailsAfter = c.readFailsAfter;
    run_.Settings.KeepCount = 1;
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) {
      expected.push_back(line.substr(0, line.find("%s")) + run_.Settings.WorkDir +
                         line.substr(line.find("%s") + 2));
    }
    EXPECT_EQ(Run(c.code), expected);
    EXPECT_EQ(disk_.Names(), c.left);
  }
}

// The run's own log file, in the directory and matching the pattern, takes no place and is
// never removed; so -k=1 keeps young.log, not the log.
TEST_P(CleanupSeamsTest, OwnLogFileIsNeverListed) {
  run_.Log.LogFile = disk_.Dir + N("run.log");
  if (GetParam() == Output::kStandard) run_.Log.SetFileWriter([](auto&&...) { return 0; });
  Add("run.log", DaysAgo(20), 1);
  Add("old.log", DaysAgo(10), 2);
  Add("young.log", DaysAgo(1), 3);
  run_.Settings.Age.Count = 1;
  run_.Settings.KeepCount = 1;
  EXPECT_EQ(run_.Run({}, &clock_, &disk_), 0);
  EXPECT_EQ(disk_.Names(), (std::vector<std::string>{"run.log", "young.log"}));
}

// A log file that the run's own first lines create (at level 3, before the scan) is its own too.
TEST(CleanupOwnLogTest, CreatedByTheRunsFirstLines) {
  VirtualDisk disk;
  disk.Dir = N("v") + NativeString(1, platform::kPathSeparator);
  disk.Entries = {{N("old.log"), DaysAgo(10), 1, true, 0}};
  FixedClock clock({kNow, 0});
  testing::CleanupFixture run(3, disk.Dir);
  run.Log.LogFile = disk.Dir + N("run.log");
  run.Log.SetFileWriter([&disk](const NativeString&, std::string_view) {
    if (!disk.Has("run.log")) disk.Entries.push_back({N("run.log"), kNow, 2, true, 0});
    return 0;
  });
  run.Settings.Age.Count = -1;  // even a file written just now is old enough
  EXPECT_EQ(run.Run({}, &clock, &disk), 0);
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"run.log"});
}

INSTANTIATE_TEST_SUITE_P(Seams, CleanupSeamsTest,
                         ::testing::Values(Output::kStandard, Output::kLogFile),
                         [](const ::testing::TestParamInfo<Output>& row) {
                           return row.param == Output::kStandard ? "StandardOutput" : "LogFile";
                         });

// No removal goes unrecorded: a log file that cannot be opened ends the run with exit code 3
// before the first removal; a run that removes nothing never opens it.
TEST(CleanupLogFileTest, OpenedBeforeTheFirstRemoval) {
  struct Case {
    const char* name;
    int ageMin;
    bool fake;
    std::uint8_t verbose;
    int opens;  // attempts to open the log file
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"SomethingToRemove", 1, false, 1, 1, {"old.log", "young.log"}},
      {"NothingToRemove", 30, false, 1, 0, {"old.log", "young.log"}},
      {"FakeRemovesNothing", 1, true, 1, 1, {"old.log", "young.log"}},
      // At level 0 removals write no line: the log is not needed for them.
      {"LevelZero", 1, false, 0, 0, {"young.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualDisk disk;
    disk.Dir = N("v") + NativeString(1, platform::kPathSeparator);
    disk.Entries = {{N("old.log"), DaysAgo(10), 1, true, 0},
                    {N("young.log"), DaysAgo(0.5), 2, true, 0}};
    FixedClock clock({kNow, 0});
    testing::CleanupFixture run(c.verbose, disk.Dir);
    run.Log.LogFile = N("missing/run.log");
    int opens = 0;
    run.Log.SetFileWriter([&opens](const NativeString&, std::string_view) {
      ++opens;
      return platform::kCannotOpenFile;
    });
    run.Settings.Age.Count = c.ageMin;
    run.Settings.Fake = c.fake;
    int code = 0;
    try {
      code = run.Run({}, &clock, &disk);
    } catch (const ExitCalled& exit) {
      code = exit.Code;
    }
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(code, c.opens ? 3 : 0);
    EXPECT_EQ(run.Log.Output, c.opens ? "Error 103: cannot write to file missing/run.log" +
                                            std::string(platform::kLineEnd)
                                      : "");
    EXPECT_EQ(disk.Names(), c.left);
  }
}

// Without a log file files go in batches of at most 4096 names, each in the order the scan found
// them, and a batch's lines are all written before the next batch's first removal. Two names of
// one file straddling the boundary are not split: the batch ends before them, and they go
// together in the next.
TEST(CleanupBatches, GroupAcrossTheBoundaryGoesInOneBatch) {
  constexpr int kFiles = 4100;
  VirtualDisk disk;
  disk.Dir = N("v") + NativeString(1, platform::kPathSeparator);
  // Enumerated youngest first: the scan order is the reverse of the list order. List index i is
  // enumeration position kFiles - 1 - i; list entries 4095 and 4096 are one file.
  const auto name = [](int listIndex) {
    std::string text = std::to_string(listIndex);
    return "f" + std::string(4 - text.size(), '0') + text + ".log";
  };
  for (int k = 0; k < kFiles; ++k) {
    const int listIndex = kFiles - 1 - k;
    const std::uint64_t inode = listIndex == 4096 ? 4095 : static_cast<std::uint64_t>(listIndex);
    disk.Entries.push_back(
        {N(name(listIndex)), DaysAgo(10) - static_cast<FileTime>(k), inode, true, 0, 10});
  }
  FixedClock clock({kNow, 0});
  testing::CleanupFixture run(1, disk.Dir);
  run.Settings.Age.Count = 1;
  std::vector<std::pair<std::string, size_t>> linesAtRemoval;
  disk.BeforeRemove = [&](const NativeString& removed) {
    linesAtRemoval.emplace_back(platform::FromNative(removed), Lines(run.Log.Output).size());
  };
  EXPECT_EQ(run.Run({}, &clock, &disk), 0);
  EXPECT_TRUE(disk.Entries.empty());
  // The first batch: list entries 4094 down to 0 (4095 names), before any line.
  ASSERT_EQ(linesAtRemoval.size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(linesAtRemoval[0], std::make_pair(name(4094), size_t{0}));
  EXPECT_EQ(linesAtRemoval[4094], std::make_pair(name(0), size_t{0}));
  // The second: 4099 down to 4095, the file's two names together, after the first's lines.
  const std::vector<std::pair<std::string, size_t>> second(linesAtRemoval.begin() + 4095,
                                                           linesAtRemoval.end());
  EXPECT_EQ(second, (std::vector<std::pair<std::string, size_t>>{{name(4099), 4095},
                                                                 {name(4098), 4095},
                                                                 {name(4097), 4095},
                                                                 {name(4096), 4095},
                                                                 {name(4095), 4095}}));
  // One line per name, in list order.
  const std::vector<std::string> lines = Lines(run.Log.Output);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kFiles));
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_NE(lines[static_cast<size_t>(i)].find(name(i)), std::string::npos) << i;
  }
}

// No removal goes unrecorded, also on a full disk: when the log file cannot take a removal's
// line, the error and then that line go to standard output, and the run stops before the next
// removal with exit code 3. A failed removal's line is a record too.
TEST(CleanupLogFileTest, LineTheLogCannotTakeGoesToStandardOutput) {
  struct Case {
    const char* name;
    int failingLine;                  // the removal line whose write fails, counted from 1
    bool bReplaced;                   // b.log names another file by its removal
    std::vector<std::string> output;  // "%s" stands for the directory
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"FirstRemoval",
       1,
       false,
       {"Error 28: cannot write to file run.log", "deleting (age=10.00): %sa.log"},
       {"b.log", "c.log", "young.log"}},
      {"SecondRemoval",
       2,
       false,
       {"Error 28: cannot write to file run.log", "deleting (age=9.00): %sb.log"},
       {"c.log", "young.log"}},
      {"FailedRemoval",
       2,
       true,
       {"Error 28: cannot write to file run.log",
        "deleting (age=9.00): %sb.log - failed with error 2"},
       {"b.log", "c.log", "young.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualDisk disk;
    disk.Dir = N("v") + NativeString(1, platform::kPathSeparator);
    disk.Entries = {{N("a.log"), DaysAgo(10), 1, true, 0},
                    {N("b.log"), DaysAgo(9), 2, true, 0},
                    {N("c.log"), DaysAgo(8), 3, true, 0},
                    {N("young.log"), DaysAgo(0.5), 4, true, 0}};
    FixedClock clock({kNow, 0});
    testing::CleanupFixture run(1, disk.Dir);
    run.Log.LogFile = N("run.log");
    std::string logFile;
    int lines = 0;
    run.Log.SetFileWriter([&](const NativeString&, std::string_view data) {
      if (data.empty()) return 0;  // the open before the first removal
      if (++lines == c.failingLine) return 28;
      logFile += data;
      return 0;
    });
    run.Settings.Age.Count = 1;
    int code = 0;
    try {
      code = run.Run(
          [&] {
            if (c.bReplaced) disk.Entries[1].Inode = 9;
          },
          &clock, &disk);
    } catch (const ExitCalled& exit) {
      code = exit.Code;
    }
    EXPECT_EQ(code, 3);
    std::vector<std::string> expected;
    for (const std::string& line : c.output) {
      const size_t at = line.find("%s");
      expected.push_back(at == std::string::npos
                             ? line
                             : line.substr(0, at) + run.Settings.WorkDir + line.substr(at + 2));
    }
    EXPECT_EQ(Lines(run.Log.Output), expected);
    EXPECT_EQ(Lines(logFile).size(), static_cast<size_t>(c.failingLine - 1));
    EXPECT_EQ(disk.Names(), c.left);
  }
}

}  // namespace
}  // namespace kestrove
