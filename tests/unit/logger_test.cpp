/*
 * Tests the level-filtered logger through MemoryLogger and QuietLogger, which collect output in
 * Output and report Exit by throwing ExitCalled. MemoryLogger stamps each line from its clock Now;
 * QuietLogger lines carry no stamp. A line passes when its level is at most Verbose, and it goes
 * to Output or, when LogFile is set, is appended to that file. JSON mode replaces each passing
 * line on Output with one object, while a log file keeps the text. A failing file write reports
 * 103 or the writer's own number and exits with code 3.
 */
#include "support/logger.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "test_util.h"

namespace kestrove {
namespace {

using testing::ExitCalled;
using testing::Lines;
using testing::MemoryLogger;
using testing::N;
using testing::QuietLogger;

// Every written line ends with the platform line end, so the expected texts are built with it.
const std::string kEnd(platform::kLineEnd);

// German settings turn the c stamp into day.month.year; once Verbose drops to 1, the level-2 line
// is filtered out.
TEST(Logger, WorkedExampleLine) {
  MemoryLogger log(2);
  log.Format = testing::GermanSettings();
  log.LogFmtLn(2, "normal program termination with exitcode %d", 0);
  EXPECT_EQ(log.Output, "05.03.2024 14:07:09 normal program termination with exitcode 0" + kEnd);
  log.Verbose = 1;
  log.LogFmtLn(2, "normal program termination with exitcode %d", 0);
  EXPECT_EQ(Lines(log.Output).size(), 1u);
}

// In JSON mode each line that passes is one object without its time stamp: an error at level 0,
// info above; a record's own object replaces it; an error's exit ends with the exit record.
TEST(Logger, JsonModeWritesOneObjectPerLine) {
  MemoryLogger log(2);
  log.Json = true;
  log.LogFmtLn(0, "Error: invalid value \"%s\" for option -k", "x");
  log.LogLn(2, "normal program termination with exitcode 0");
  log.LogLn(3, "not written");
  // In JSON mode the given object is written in place of the formatted message.
  log.LogRecordLn(1, "{\"event\":\"delete\"}" + kEnd, "deleting (age=%.2f): %s", 1.0, "a.log");
  // The exit record is built from the code passed to Exit and written as the last line.
  log.SetExitRecord([](int code) { return "{\"exit\":" + std::to_string(code) + "}" + kEnd; });
  EXPECT_THROW(log.Exit(1), ExitCalled);
  EXPECT_EQ(log.Output,
            "{\"event\":\"error\",\"message\":\"Error: invalid value \\\"x\\\" for option -k\"}" +
                kEnd +
                "{\"event\":\"info\",\"message\":\"normal program termination with exitcode 0\"}" +
                kEnd + "{\"event\":\"delete\"}" + kEnd + "{\"exit\":1}" + kEnd);
}

// With a log file in JSON mode the file takes the text lines, stamps and all.
TEST(Logger, JsonModeKeepsTheLogFileText) {
  MemoryLogger log(1);
  std::string file;
  log.LogFile = N("run.log");
  // The writer receives the file name and the text; returning 0 counts as success, while the later
  // tests return nonzero numbers that end the run.
  log.SetFileWriter([&file](const platform::NativeString&, std::string_view data) {
    file += data;
    return 0;
  });
  log.Json = true;
  log.LogRecordLn(1, "{}" + kEnd, "deleting (age=%.2f): %s", 1.0, "a.log");
  EXPECT_EQ(file, "03/05/24 14:07:09 deleting (age=1.00): a.log" + kEnd);
  EXPECT_EQ(log.Output, "{}" + kEnd);
}

// An argument that counts how often it is turned into text.
struct CountingArg {
  int* conversions;
  // The %s placeholder reads the argument through this conversion, so each formatting bumps the
  // counter.
  operator std::string_view() const {
    ++*conversions;
    return "text";
  }
};

// Calls above Verbose return before any formatting, so nothing is converted; only the level-1 call
// converts, once.
TEST(Logger, SuppressedMessagesAreNeverFormatted) {
  MemoryLogger log(1);
  int conversions = 0;
  log.LogFmtLn(2, "value %s", CountingArg{&conversions});
  log.LogFmt(3, "value %s", CountingArg{&conversions});
  EXPECT_EQ(conversions, 0);
  EXPECT_EQ(log.Output, "");
  log.LogFmtLn(1, "value %s", CountingArg{&conversions});
  EXPECT_EQ(conversions, 1);
}

TEST(Logger, LevelFilter) {
  struct Case {
    std::uint8_t verbose;
    std::string expected;
  };
  // With Verbose at 255, every level passes, 255 included.
  for (const Case& c : {Case{0, "0"}, Case{1, "01"}, Case{3, "0123"}, Case{255, "01234255"}}) {
    QuietLogger log(c.verbose);
    for (int level : {0, 1, 2, 3, 4, 255})
      log.Log(static_cast<std::uint8_t>(level), std::to_string(level));
    EXPECT_EQ(log.Output, c.expected) << "verbose " << int(c.verbose);
  }
}

// An empty format writes no stamp; zzz writes milliseconds in three digits (7 as 007); at
// midnight, c writes the date without a time part.
TEST(Logger, TimeStampFormats) {
  MemoryLogger log(1);
  log.TimeStampFormat.clear();
  log.LogLn(1, "bare");
  log.TimeStampFormat = "yyyy-mm-dd hh:nn:ss.zzz | ";
  log.Now.Millisecond = 7;
  log.LogLn(1, "custom");
  log.Now = {2024, 1, 1, 0, 0, 0, 0, 1};
  log.TimeStampFormat = "c ";
  log.LogLn(1, "midnight");
  EXPECT_EQ(Lines(log.Output), (std::vector<std::string>{"bare", "2024-03-05 14:07:09.007 | custom",
                                                         "01/01/24 midnight"}));
}

// The stamp is read from Now at each line, not once per format.
TEST(Logger, TimeStampFollowsTheClockWithinOneFormat) {
  MemoryLogger log(1);
  log.LogLn(1, "a");
  log.Now.Second = 10;
  log.LogLn(1, "b");
  EXPECT_EQ(Lines(log.Output),
            (std::vector<std::string>{"03/05/24 14:07:09 a", "03/05/24 14:07:10 b"}));
}

// Arguments are inserted as they stand and LogLn does not interpret %, so neither is read as a
// placeholder.
TEST(Logger, PercentSignsInArgumentsAndLogLnStayUnchanged) {
  QuietLogger log(1);
  log.LogFmtLn(1, "deleting %s", std::string("50%d_%s.log"));
  log.LogLn(1, "100% %d");
  EXPECT_EQ(Lines(log.Output), (std::vector<std::string>{"deleting 50%d_%s.log", "100% %d"}));
}

// Error prefixes "Error: ", writes at level 0 so that even Verbose 0 shows it, then exits with the
// given code.
TEST(Logger, ErrorWritesAtLevelZeroAndExits) {
  QuietLogger log(0);
  try {
    log.Error("path separator \\ is not allowed in pattern.", 1);
    FAIL() << "Error returned";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.Code, 1);
  }
  EXPECT_EQ(log.Output, "Error: path separator \\ is not allowed in pattern." + kEnd);
}

class LogFile : public testing::ScratchDir {};

// Lines are appended after existing content, and a missing file is created. Switching LogFile
// sends later lines to the new file, and Output stays empty while a file is set.
TEST_F(LogFile, AppendsToExistingAndCreatesMissing) {
  const platform::NativeString existing = dir_ + N("run.log");
  ASSERT_TRUE(platform::testing::WriteTextFile(existing, "old" + kEnd));
  QuietLogger log(1);
  log.LogFile = existing;
  log.LogLn(1, "first");
  log.LogFmtLn(1, "second %d", 2);
  log.LogLn(2, "suppressed");
  EXPECT_EQ(platform::testing::ReadTextFile(existing),
            "old" + kEnd + "first" + kEnd + "second 2" + kEnd);

  const platform::NativeString created = dir_ + N("new.log");
  log.LogFile = created;
  log.LogLn(0, "made");
  EXPECT_EQ(platform::testing::ReadTextFile(created), "made" + kEnd);
  EXPECT_EQ(log.Output, "") << "nothing goes to standard output while a log file is set";
}

// A path inside a missing directory and a path that is itself a directory both fail to open. A
// line above Verbose never touches the file; the first passing line reports error 103 on Output
// and exits with code 3.
TEST_F(LogFile, UnwritableFileReports103AndExitCode3) {
  struct Case {
    const char* name;
    platform::NativeString path;
  };
  const platform::NativeString missingDir =
      dir_ + N("missing") + platform::NativeString(1, platform::kPathSeparator) + N("x.log");
  ASSERT_TRUE(platform::testing::MakeDirectory(dir_ + N("adir")));
  for (const Case& c :
       {Case{"missing directory", missingDir}, Case{"a directory", dir_ + N("adir")}}) {
    QuietLogger log(1);
    log.LogFile = c.path;
    log.LogLn(2, "above the level: never touches the file");
    EXPECT_EQ(log.Output, "");
    try {
      log.LogLn(1, "message");
      ADD_FAILURE() << c.name << ": no exit";
    } catch (const ExitCalled& e) {
      EXPECT_EQ(e.Code, 3) << c.name;
    }
    EXPECT_EQ(log.Output, "Error 103: cannot write to file " + platform::FromNative(c.path) + kEnd)
        << c.name;
  }
}

// The file opens, but a write fails: the disk is full (ENOSPC on Linux, ERROR_DISK_FULL on
// Windows). The writer below writes through the real AppendToFile until the third line, then
// answers with that error as AppendToFile would. The lines before it stay in the file, the
// failing line is not in it, and the error is reported with its number and exit code 3.
TEST_F(LogFile, WriteFailingAfterTheOpenReportsItsErrorAndExitCode3) {
  const int kDiskFull = platform::kWindowsPaths ? 112 : 28;
  const platform::NativeString path = dir_ + N("run.log");
  QuietLogger log(1);
  log.LogFile = path;
  int writes = 0;
  log.SetFileWriter([&](const platform::NativeString& name, std::string_view data) {
    // The third call fails without writing, so only the first two lines reach the file.
    if (++writes == 3) return kDiskFull;
    return platform::AppendToFile(name, data);
  });
  log.LogLn(1, "first");
  log.LogLn(1, "second");
  try {
    log.LogLn(1, "third");
    ADD_FAILURE() << "no exit";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.Code, 3);
  }
  EXPECT_EQ(platform::testing::ReadTextFile(path), "first" + kEnd + "second" + kEnd);
  EXPECT_EQ(log.Output, "Error " + std::to_string(kDiskFull) + ": cannot write to file " +
                            platform::FromNative(path) + kEnd);
}

// With a 300-character name the report would be longer than 255 characters, so it is cut to 255
// before the line end and still begins with the report text.
TEST_F(LogFile, LongNameIsCutToFit255Characters) {
  QuietLogger log(1);
  log.LogFile = dir_ + N("missing") + platform::NativeString(1, platform::kPathSeparator) +
                N(std::string(300, 'a'));
  EXPECT_THROW(log.LogLn(1, "x"), ExitCalled);
  EXPECT_EQ(log.Output.size(), 255 + kEnd.size());
  EXPECT_EQ(log.Output.rfind("Error 103: cannot write to file ", 0), 0u);
}

// With the real TLogger, Exit ends the process, so EXPECT_EXIT runs the block in a child process
// and checks for code 3.
TEST_F(LogFile, RealProcessEndsWithExitCode3) {
  const platform::NativeString path =
      dir_ + N("missing") + platform::NativeString(1, platform::kPathSeparator) + N("x.log");
  EXPECT_EXIT(
      {
        TLogger log(1, "");
        log.LogFile = path;
        log.LogLn(1, "message");
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace kestrove
