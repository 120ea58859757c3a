/*
 * Runs the cleanup against real files in a scratch directory and checks the lines it writes, its
 * exit code and which files are left. The fixture points the run's work directory at the scratch
 * directory. Each test creates files of given ages, sets the run's age limit, keep count, fake
 * flag, patterns or verbose level, then compares the output lines. Expected lines leave the
 * directory out, or hold a "%s" placeholder, and are completed from Dir(). Rows of a table rebuild
 * their files and clear earlier output before each run, since a run deletes files and appends to
 * the same output.
 */
#include "tool/cleanup_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "support/paths.h"
#include "test_util.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::Lines;
using testing::N;

class CleanupRunTest : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // Every expected line is built from this directory through Dir(), so the two must name it in
    // the same form.
    run_.Settings.WorkDir = platform::FromNative(dir_);
  }

  // The five files of the worked example; c.log stands for exactly 30 days, which a real clock
  // cannot hit, and shows as 30.00.
  void MakeExampleFiles() {
    MakeFile("a.log", 45.2);
    MakeFile("b.log", 31);
    MakeFile("c.log", 29.997);
    MakeFile("d.log", 12.5);
    MakeFile("e.log", 0.3);
  }
  // Checks the exit code and returns every line the run has written so far, not only this run's
  // lines.
  std::vector<std::string> Run(int expectedCode = 0) {
    EXPECT_EQ(run_.Run(), expectedCode);
    return run_.OutputLines();
  }
  std::string Dir() const { return platform::FromNative(dir_); }
  // Keeps the names that still exist, in the order given, so a row compares against a list such as
  // {"c.log", "d.log", "e.log"}.
  std::vector<std::string> Left(const std::vector<std::string>& names) const {
    std::vector<std::string> left;
    for (const std::string& name : names) {
      if (Exists(name)) left.push_back(name);
    }
    return left;
  }

  testing::CleanupFixture run_{2};
};

const std::vector<std::string> kExampleNames = {"a.log", "b.log", "c.log", "d.log", "e.log"};

TEST_F(CleanupRunTest, WorkedExampleAndItsVariants) {
  struct Case {
    int ageMin;
    int keep;
    bool fake;
    std::vector<std::string> lines;  // "%s" stands for the directory
    std::string summary;
    std::vector<std::string> left;
  };
  // Row one: age 30 deletes a.log and b.log, while c.log at 29.997 days shows as 30.00 but is
  // below the limit and stays. With keep 4 only a.log lies beyond the four youngest. Age 0 with
  // keep 0 removes all five, and keep 5 removes none. The fake row lists d.log at 12.5 days as
  // going, keeps e.log by keep 1 and leaves every file. The freed bytes show that each file holds
  // one byte.
  const Case cases[] = {
      {30,
       2,
       false,
       {"deleting (age=45.20): %sa.log", "deleting (age=31.00): %sb.log",
        "skipped (age 30.00): %sc.log", "skipped (age 12.50): %sd.log",
        "skipped (age 0.30): %se.log"},
       "summary: 2 of 5 file(s) deleted, 0 failed, 2 B freed",
       {"c.log", "d.log", "e.log"}},
      {30,
       4,
       false,
       {"deleting (age=45.20): %sa.log", "skipped (to keep 4, age 31.00): %sb.log",
        "skipped (to keep 4, age 30.00): %sc.log", "skipped (to keep 4, age 12.50): %sd.log",
        "skipped (to keep 4, age 0.30): %se.log"},
       "summary: 1 of 5 file(s) deleted, 0 failed, 1 B freed",
       {"b.log", "c.log", "d.log", "e.log"}},
      {0,
       0,
       false,
       {"deleting (age=45.20): %sa.log", "deleting (age=31.00): %sb.log",
        "deleting (age=30.00): %sc.log", "deleting (age=12.50): %sd.log",
        "deleting (age=0.30): %se.log"},
       "summary: 5 of 5 file(s) deleted, 0 failed, 5 B freed",
       {}},
      {0,
       5,
       false,
       {"skipped (to keep 5, age 45.20): %sa.log", "skipped (to keep 5, age 31.00): %sb.log",
        "skipped (to keep 5, age 30.00): %sc.log", "skipped (to keep 5, age 12.50): %sd.log",
        "skipped (to keep 5, age 0.30): %se.log"},
       "summary: 0 of 5 file(s) deleted, 0 failed, 0 B freed",
       kExampleNames},
      {12,
       1,
       true,
       {"faked deleting (age=45.20): %sa.log", "faked deleting (age=31.00): %sb.log",
        "faked deleting (age=30.00): %sc.log", "faked deleting (age=12.50): %sd.log",
        "skipped (to keep 1, age 0.30): %se.log"},
       "summary: 4 of 5 file(s) would be deleted, 4 B would be freed",
       kExampleNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("AgeMin " + std::to_string(c.ageMin) + ", keep " + std::to_string(c.keep));
    // The files are recreated for each row because earlier rows removed some of them. Output is
    // cleared so that only this row's lines are compared.
    MakeExampleFiles();
    run_.Log.Output.clear();
    run_.Settings.Age.Count = c.ageMin;
    run_.Settings.KeepCount = c.keep;
    run_.Settings.Fake = c.fake;
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) {
      // Splices the directory in place of the two characters "%s": "skipped (age 30.00): %sc.log"
      // becomes the prefix, then Dir(), then "c.log".
      expected.push_back(line.substr(0, line.find("%s")) + Dir() +
                         line.substr(line.find("%s") + 2));
    }
    expected.push_back(c.summary);
    expected.push_back("normal program termination with exitcode 0");
    EXPECT_EQ(Run(), expected);
    EXPECT_EQ(Left(kExampleNames), c.left);
  }
}

TEST_F(CleanupRunTest, ProgressLinesAtVerboseFour) {
  MakeExampleFiles();
  run_.Settings.Age.Count = 30;
  run_.Settings.KeepCount = 2;
  run_.Log.Verbose = 4;
  // The scan's own lines come in the order of the enumeration; they are tested with the scan.
  // Dates and the reference time depend on the clock: only their presence is checked here.
  std::vector<std::string> lines;
  for (std::string line : Run()) {
    if (line.rfind("found file object ", 0) == 0 || line.rfind("added file ", 0) == 0) continue;
    const size_t date = line.find(", date=");
    // ", date=" is seven characters long, so erase(date + 7) keeps "date=" and drops the value,
    // which depends on the clock.
    if (date != std::string::npos && date + 7 < line.size()) line.erase(date + 7);
    const std::string stamp = "starting deleting loop with time stamp ";
    if (line.rfind(stamp, 0) == 0 && line.size() > stamp.size()) line.erase(stamp.size());
    lines.push_back(line);
  }
  const std::string d = Dir();
  // Only two files count as older than 30 days. The 29.997 days of c.log round to 30.00 in its
  // line but not in the comparison.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "starting pattern search loop in directory " + d + ":",
                       "starting pattern search loop in directory " + d + " with pattern *.log",
                       "scanning directory \"" + d + "\" with pattern \"*.log\":",
                       "added total 5 file(s) to list",
                       "found total 5 matching files in directory " + d,
                       "5 entries in sorted file list:",
                       "index=0, Filename=a.log, age=45.20, date=",
                       "index=1, Filename=b.log, age=31.00, date=",
                       "index=2, Filename=c.log, age=30.00, date=",
                       "index=3, Filename=d.log, age=12.50, date=",
                       "index=4, Filename=e.log, age=0.30, date=",
                       "2 files are older than 30 days",
                       "starting deleting loop with time stamp ",
                       "deleting (age=45.20): " + d + "a.log",
                       "deleting (age=31.00): " + d + "b.log",
                       "skipped (age 30.00): " + d + "c.log",
                       "skipped (age 12.50): " + d + "d.log",
                       "skipped (age 0.30): " + d + "e.log",
                       "ending deleting loop",
                       "summary: 2 of 5 file(s) deleted, 0 failed, 2 B freed",
                       "normal program termination with exitcode 0",
                   }));
}

TEST_F(CleanupRunTest, FileOfTwoPatternsIsCountedOnce) {
  MakeFile("a.log", 40);
  MakeFile("b.log", 35);
  MakeFile("a.txt", 50);
  MakeFile("skip.txt", 60);
  // a.log matches both *.log and a*, and a.txt matches both *.txt and a*. Each is still listed
  // once, so three files are found. The exclusion is written in capitals, yet it keeps skip.txt.
  run_.Settings.Patterns = {"*.txt", "*.log", "a*"};
  run_.Settings.ExcludeNames = {"SKIP.TXT"};
  run_.Settings.Age.Count = 30;
  run_.Log.Verbose = 3;
  std::vector<std::string> run;
  for (const std::string& line : Run()) {
    // Keeps only the pattern, total, age-count and deleting lines. Their order shows one pattern
    // loop per pattern and the deletions running oldest first.
    if (line.rfind("starting pattern", 0) == 0 || line.rfind("found total", 0) == 0 ||
        line.find("older than") != std::string::npos || line.rfind("deleting", 0) == 0) {
      run.push_back(line);
    }
  }
  const std::string d = Dir();
  EXPECT_EQ(run, (std::vector<std::string>{
                     "starting pattern search loop in directory " + d + ":",
                     "starting pattern search loop in directory " + d + " with pattern *.txt",
                     "starting pattern search loop in directory " + d + " with pattern *.log",
                     "starting pattern search loop in directory " + d + " with pattern a*",
                     "found total 3 matching files in directory " + d,
                     "3 files are older than 30 days",
                     "deleting (age=50.00): " + d + "a.txt",
                     "deleting (age=40.00): " + d + "a.log",
                     "deleting (age=35.00): " + d + "b.log",
                 }));
  EXPECT_TRUE(Exists("skip.txt"));
}

TEST_F(CleanupRunTest, FutureFileIsKeptAtAgeMinZero) {
  MakeFile("future.log", -1);
  // Age.Count is left as the fixture set it. A file dated one day ahead has a negative age, is
  // shown as -1.00 and is skipped.
  EXPECT_EQ(Run(), (std::vector<std::string>{"skipped (age -1.00): " + Dir() + "future.log",
                                             "summary: 0 of 1 file(s) deleted, 0 failed, 0 B freed",
                                             "normal program termination with exitcode 0"}));
  EXPECT_TRUE(Exists("future.log"));
}

TEST_F(CleanupRunTest, EmptyWorkDirDeletesBareNamesInTheCurrentDirectory) {
  MakeFile("here.log", 3);
  run_.Settings.WorkDir.clear();
  run_.Log.Verbose = 3;
  const NativeString previous = platform::testing::CurrentDirectory();
  // The ASSERT ends the test if the change fails, so the run never works in the wrong directory.
  // The previous directory is restored right after the run, before the checks.
  ASSERT_TRUE(platform::testing::ChangeDirectory(dir_));
  const auto lines = Run();
  platform::testing::ChangeDirectory(previous);
  // An empty work directory shows as nothing after "directory ", and the deleted file is named
  // bare.
  EXPECT_EQ(lines.front(), "starting pattern search loop in directory :");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "deleting (age=3.00): here.log"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "found total 1 matching files in directory "),
            lines.end());
  EXPECT_FALSE(Exists("here.log"));
}

// Written to standard output, the lines can follow all the removals; written to a log file, each
// line follows its own removal at once, so that a log file that cannot be written stops the run
// before the next one. Either way the lines, the exit code and the files left are the same.
TEST_F(CleanupRunTest, FailedDeletionSetsExitCodeFiveAndTheRunGoesOn) {
  struct Case {
    const char* name;
    bool logFile;
    bool old3GoneAtFirstLine;
  };
  // With standard output the first line comes after every removal, so old3.log is already gone.
  // With a log file it comes right after the first removal.
  const Case cases[] = {{"standard output", false, true}, {"log file", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("old1.log", 5);
    MakeFile("old2.log", 4);
    MakeFile("old3.log", 3);
    MakeFile("new.log", 1);
    // A fresh fixture for each row, so no output or file writer from the last row carries over.
    testing::CleanupFixture run(1, dir_);
    run.Settings.Age.Count = 2;
    auto& log = run.Log;
    bool firstLine = true;
    bool old3GoneAtFirstLine = false;
    // Both modes append to log.Output. On the first call it records whether old3.log is already
    // gone, which tells whether the lines follow all removals or each one.
    const auto write = [&](std::string_view text) {
      if (firstLine) old3GoneAtFirstLine = !Exists("old3.log");
      firstLine = false;
      log.Output += text;
    };
    if (c.logFile) {
      log.LogFile = N("run.log");
      log.SetFileWriter([&](const NativeString&, std::string_view text) {
        write(text);
        return 0;
      });
    } else {
      log.SetOutput(write);
    }
    // Windows: a file held open cannot be deleted (error 32). POSIX as root deletes anything it
    // may write to, so there the file vanishes between its listing and its deletion (error 2).
    auto held = std::make_unique<platform::testing::HeldFile>(dir_ + N("old2.log"));
    const int error = platform::kWindowsPaths ? 32 : 2;
    // The callback runs between the scan and the removals. On POSIX it removes old2.log, so its
    // removal fails with error 2 while the run goes on to old3.log.
    EXPECT_EQ(run.Run([&] {
      if constexpr (!platform::kWindowsPaths) {
        platform::testing::RemoveFile(dir_ + N("old2.log"));
      }
    }),
              5);
    const std::string d = Dir();
    EXPECT_EQ(Lines(log.Output), (std::vector<std::string>{
                                     "deleting (age=5.00): " + d + "old1.log",
                                     "deleting (age=4.00): " + d + "old2.log - failed with error " +
                                         std::to_string(error),
                                     "deleting (age=3.00): " + d + "old3.log",
                                 }));
    EXPECT_EQ(old3GoneAtFirstLine, c.old3GoneAtFirstLine);
    const std::vector<std::string> left = platform::kWindowsPaths
                                              ? std::vector<std::string>{"old2.log", "new.log"}
                                              : std::vector<std::string>{"new.log"};
    EXPECT_EQ(Left({"old1.log", "old2.log", "old3.log", "new.log"}), left);
    // The hold is released before the tree is removed, since on Windows a file held open cannot be
    // deleted. The directory is then recreated empty for the next row.
    held.reset();
    platform::testing::RemoveTree(dir_);
    ASSERT_TRUE(platform::testing::MakeDirectory(dir_));
  }
}

TEST_F(CleanupRunTest, LongPathIsScannedAndDeletedThroughThePrefix) {
  // The directory stays below 260 units; the search path and the file's path do not.
  const NativeString separator(1, platform::kPathSeparator);
  NativeString deep = dir_ + N(std::string(100, 'a')) + separator;
  ASSERT_TRUE(platform::testing::MakeDirectory(deep));
  ASSERT_LT(deep.size(), 254u);
  // After the padding the directory has 254 units plus the separator, 255 in all. Adding "*.log"
  // makes 260 and "old.log" makes 262, which the ASSERT below confirms.
  deep += N(std::string(254 - deep.size(), 'b')) + separator;
  ASSERT_TRUE(platform::testing::MakeDirectory(LongPathForm<platform::NativeChar>(deep)));
  const NativeString path = deep + N("old.log");
  ASSERT_TRUE(platform::testing::WriteTextFile(LongPathForm<platform::NativeChar>(path), "x"));
  // Dated ten days back so that its age shows as 10.00 and is past the run's limit.
  ASSERT_TRUE(platform::testing::SetLastWriteTime(
      LongPathForm<platform::NativeChar>(path),
      platform::testing::FileTimeNow() - 10 * platform::testing::kTicksPerDay));
  ASSERT_GE((deep + N("*.log")).size(), 260u);
  run_.Settings.WorkDir = platform::FromNative(deep);
  const std::string shown = (platform::kWindowsPaths ? "\\\\?\\" : "") + platform::FromNative(path);
  EXPECT_EQ(Run(), (std::vector<std::string>{"deleting (age=10.00): " + shown,
                                             "summary: 1 of 1 file(s) deleted, 0 failed, 1 B freed",
                                             "normal program termination with exitcode 0"}));
  EXPECT_FALSE(platform::testing::PathExists(LongPathForm<platform::NativeChar>(path)));
}

}  // namespace
}  // namespace kestrove
