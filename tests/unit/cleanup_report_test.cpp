// The report of a cleanup run: the summary line, the byte sizes it shows, and the JSON objects,
// on a directory and a clock in memory.
#include "tool/cleanup_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "test_util.h"
#include "virtual_disk.h"

namespace kestrove {
namespace {

using platform::FileTime;
using platform::NativeString;
using testing::FixedClock;
using testing::N;
using testing::VirtualDisk;
namespace pt = platform::testing;

TEST(FormatByteSize, BinaryUnitsWithOneDecimal) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1075, "1.0 KiB"},  // 1.0498: rounds down
      {1076, "1.1 KiB"},  // 1.0508: rounds up
      {1126, "1.1 KiB"},  // 1.0996
      {1177, "1.1 KiB"},  // 1.1494
      {1178, "1.2 KiB"},  // 1.1504
      {1048524, "1023.9 KiB"},
      {1048525, "1.0 MiB"},  // 1023.95 KiB rounds to 1024.0: shown in the next unit
      {3355443, "3.2 MiB"},
      {std::uint64_t{1} << 30, "1.0 GiB"},
      {std::uint64_t{5} << 40, "5.0 TiB"},
      {std::uint64_t{3} << 50, "3.0 PiB"},
      {UINT64_MAX, "16.0 EiB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatByteSize(c.bytes, '.'), c.text) << c.bytes;
  }
  EXPECT_EQ(FormatByteSize(1536, ','), "1,5 KiB");
  EXPECT_EQ(FormatByteSize(512, ','), "512 B");
}

// 2024-10-28 12:00:00 UTC.
const FileTime kNow = platform::FileTimeFromUnix(1730116800, 0);

FileTime DaysAgo(double days) {
  return kNow - static_cast<FileTime>(days * static_cast<double>(pt::kTicksPerDay));
}

class CleanupReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.Dir = N("v") + NativeString(1, platform::kPathSeparator);
    run_.Settings.WorkDir = platform::FromNative(disk_.Dir);
    run_.Settings.Age.Count = 1;
  }
  void Add(const std::string& name, double days, std::uint64_t inode, std::uint64_t size) {
    disk_.Entries.push_back({N(name), DaysAgo(days), inode, true, 0, size});
  }
  // Runs the cleanup and returns its last two lines: the summary and the closing line.
  std::vector<std::string> Run(int expectedCode, const std::function<void()>& afterScan = {}) {
    EXPECT_EQ(run_.Run(afterScan, &clock_, &disk_), expectedCode);
    const std::vector<std::string> lines = run_.OutputLines();
    return lines.size() < 2 ? lines : std::vector<std::string>(lines.end() - 2, lines.end());
  }
  // Runs the cleanup in JSON mode and returns every line parsed; a line that does not parse
  // fails the test.
  std::vector<nlohmann::json> RunJson(int expectedCode) {
    run_.Log.Json = true;
    EXPECT_EQ(run_.Run({}, &clock_, &disk_), expectedCode);
    std::vector<nlohmann::json> objects;
    for (const std::string& line : run_.OutputLines()) {
      objects.push_back(nlohmann::json::parse(line, nullptr, false));
      EXPECT_FALSE(objects.back().is_discarded()) << line;
    }
    return objects;
  }
  std::string Path(const std::string& name) const { return run_.Settings.WorkDir + name; }
  // Empties the disk and gives the settings their first values, for the next row.
  void NextRow() {
    disk_.Entries.clear();
    run_.Reset();
    run_.Settings.WorkDir = platform::FromNative(disk_.Dir);
    run_.Settings.Age.Count = 1;
  }

  VirtualDisk disk_;
  FixedClock clock_{{kNow, 0}};
  testing::CleanupFixture run_{2};
  platform::FormatSettings german_ = testing::GermanSettings();
};

// The summary counts files and their sizes as ls -l shows them: hard links once, a failed file
// not at all, a fake run what it would delete; bytes in binary units with the locale's separator.
TEST_F(CleanupReportTest, SummaryLine) {
  const std::string closing = "normal program termination with exitcode ";
  Add("a.log", 10, 1, 1536);
  Add("b.log", 9, 2, 3355443);
  Add("c.log", 0.5, 3, 7);
  EXPECT_EQ(Run(0),
            (std::vector<std::string>{"summary: 2 of 3 file(s) deleted, 0 failed, 3.2 MiB freed",
                                      closing + "0"}));
  EXPECT_EQ(disk_.Names(), std::vector<std::string>{"c.log"});

  // Fake: what would go, nothing removed.
  NextRow();
  run_.Settings.Fake = true;
  Add("a.log", 10, 1, 1536);
  Add("c.log", 0.5, 3, 7);
  EXPECT_EQ(Run(0), (std::vector<std::string>{
                        "summary: 1 of 2 file(s) would be deleted, 1.5 KiB would be freed",
                        closing + "0"}));
  EXPECT_EQ(disk_.Names().size(), 2u);

  // Hard links: two names, one file, one size; bytes below 1 KiB; the locale's separator.
  NextRow();
  run_.Log.SetFormatSettings(&german_);
  Add("a.log", 10, 1, 700);
  Add("b.log", 9, 1, 700);
  Add("c.log", 8, 2, 1000);
  Add("d.log", 0.5, 4, 7);
  EXPECT_EQ(Run(0),
            (std::vector<std::string>{"summary: 2 of 3 file(s) deleted, 0 failed, 1,7 KiB freed",
                                      closing + "0"}));
  EXPECT_EQ(disk_.Names(), std::vector<std::string>{"d.log"});
}

// A file whose removal fails counts as failed and frees nothing, a file with several names once.
TEST_F(CleanupReportTest, SummaryCountsFailures) {
  Add("a.log", 10, 1, 100);
  Add("b.log", 9, 2, 200);
  Add("c.log", 8, 3, 50);
  Add("d.log", 8.5, 3, 50);
  // b.log, c.log and d.log now name other files.
  const auto replace = [this] {
    disk_.Entries[1].Inode = 20;
    disk_.Entries[2].Inode = 30;
    disk_.Entries[3].Inode = 30;
  };
  EXPECT_EQ(Run(5, replace),
            (std::vector<std::string>{"summary: 1 of 3 file(s) deleted, 2 failed, 100 B freed",
                                      "normal program termination with exitcode 5"}));
  EXPECT_EQ(disk_.Names(), (std::vector<std::string>{"b.log", "c.log", "d.log"}));
}

// Every line is one JSON object; each deletion and skip carries its path, age and size, a failed
// one its error; the summary comes last, after the closing line, with the run's exit code.
TEST_F(CleanupReportTest, JsonObjects) {
  run_.Settings.KeepCount = 2;
  Add("a.log", 10, 1, 100);
  Add("b.log", 9, 2, 200);
  Add("c.log", 8, 3, 300);
  Add("d.log", 0.5, 4, 7);
  Add("e.log", 0.25, 5, 7);
  // c.log is replaced after the scan: its removal fails with error 2.
  run_.Log.Json = true;
  EXPECT_EQ(run_.Run([this] { disk_.Entries[2].Inode = 33; }, &clock_, &disk_), 5);
  std::vector<nlohmann::json> objects;
  for (const std::string& line : run_.OutputLines()) {
    objects.push_back(nlohmann::json::parse(line, nullptr, false));
    ASSERT_FALSE(objects.back().is_discarded()) << line;
  }
  const std::string dir = run_.Settings.WorkDir;
  const std::vector<nlohmann::json> expected = {
      {{"event", "delete"},
       {"path", dir + "a.log"},
       {"age_days", 10.0},
       {"size", 100},
       {"fake", false}},
      {{"event", "delete"},
       {"path", dir + "b.log"},
       {"age_days", 9.0},
       {"size", 200},
       {"fake", false}},
      {{"event", "delete"},
       {"path", dir + "c.log"},
       {"age_days", 8.0},
       {"size", 300},
       {"fake", false},
       {"error", 2}},
      {{"event", "skip"}, {"path", dir + "d.log"}, {"age_days", 0.5}, {"reason", "keep"}},
      {{"event", "skip"}, {"path", dir + "e.log"}, {"age_days", 0.25}, {"reason", "keep"}},
      {{"event", "info"}, {"message", "normal program termination with exitcode 5"}},
      {{"event", "summary"},
       {"listed", 5},
       {"deleted", 2},
       {"failed", 1},
       {"bytes_freed", 300},
       {"fake", false},
       {"exit_code", 5}},
  };
  EXPECT_EQ(objects, expected);
}

// At level 1 the summary object is still written, and last; at level 0 only failures remain, as
// error-carrying delete objects, and no summary.
TEST_F(CleanupReportTest, JsonAtLevelsOneAndZero) {
  Add("a.log", 10, 1, 100);
  run_.Log.Verbose = 1;
  std::vector<nlohmann::json> objects = RunJson(0);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["event"], "delete");
  EXPECT_EQ(objects[1]["event"], "summary");
  EXPECT_EQ(objects[1]["exit_code"], 0);

  NextRow();
  run_.Log.Verbose = 0;
  Add("a.log", 10, 1, 100);
  EXPECT_TRUE(RunJson(0).empty());
}

// With a log file the text lines go there as before, and standard output takes the objects.
TEST_F(CleanupReportTest, JsonWithLogFileKeepsTheTextLines) {
  std::string logFile;
  run_.Log.LogFile = N("run.txt");
  run_.Log.SetFileWriter([&logFile](const NativeString&, std::string_view data) {
    logFile += data;
    return 0;
  });
  Add("a.log", 10, 1, 100);
  const std::vector<nlohmann::json> objects = RunJson(0);
  EXPECT_EQ(testing::Lines(logFile),
            (std::vector<std::string>{"deleting (age=10.00): " + Path("a.log"),
                                      "summary: 1 of 1 file(s) deleted, 0 failed, 100 B freed",
                                      "normal program termination with exitcode 0"}));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]["path"], Path("a.log"));
  EXPECT_EQ(objects[2]["bytes_freed"], 100);
}

// A log file that fails on a removal's line: standard output takes the error's object, the
// removal's object and the summary, exit code 3, and nothing further is removed.
TEST_F(CleanupReportTest, JsonWhenTheLogFileFails) {
  run_.Log.LogFile = N("run.txt");
  int writes = 0;
  run_.Log.SetFileWriter([&writes](const NativeString&, std::string_view) {
    return ++writes > 1 ? 28 : 0;  // the open succeeds, the first line fails
  });
  Add("a.log", 10, 1, 100);
  Add("b.log", 9, 2, 100);
  run_.Log.Json = true;
  EXPECT_THROW(run_.Run({}, &clock_, &disk_), testing::ExitCalled);
  std::vector<std::string> events;
  for (const std::string& line : run_.OutputLines())
    events.push_back(nlohmann::json::parse(line)["event"]);
  EXPECT_EQ(events, (std::vector<std::string>{"error", "delete", "summary"}));
  EXPECT_EQ(nlohmann::json::parse(run_.OutputLines().back())["exit_code"], 3);
  EXPECT_EQ(disk_.Names(), std::vector<std::string>{"b.log"});
}

}  // namespace
}  // namespace kestrove
