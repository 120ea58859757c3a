// What only a POSIX file system holds: FIFOs and devices where a configuration or log file is
// expected, a log file that is a symbolic link, and file names with control characters. None of
// them may hang the run, redirect its writing or forge a line.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

class PosixFilesTest : public E2eTest {};

TEST_F(PosixFilesTest, FifoAsConfFileIsRefusedWithoutWaiting) {
  MakeAgedFile("old.log", 10);
  ASSERT_TRUE(pt::MakeFifo(PathOf("a.conf")));
  const auto result = Run({"-t=", "-c={dir}a.conf", "-p=*.log", "-D={dir}"});
  ExpectLines(result.Output, {"Error: conffile \"{dir}a.conf\" is not a regular file"});
  EXPECT_EQ(1, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
}

// A log file that is a symbolic link is not followed, and one that is a FIFO does not hang the
// run: both fail like a log that cannot be opened. The level-3 option dump is the first line, so
// nothing is deleted before the failure.
TEST_F(PosixFilesTest, LogFileMustBeARegularFile) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "symbolic link");
    MakeAgedFile("old.log", 10);
    MakeTextFile("target.txt", {"precious"});
    ASSERT_TRUE(fifo ? pt::MakeFifo(PathOf("run.log"))
                     : pt::MakeSymlink(PathOf("target.txt"), PathOf("run.log")));
    const auto result = Run({"-t=", "-v=3", "-l={dir}run.log", "-p=*.log", "-D={dir}"});
    ExpectLines(result.Output, {"Error 103: cannot write to file {dir}run.log"});
    EXPECT_EQ(3, result.ExitCode);
    EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
    EXPECT_EQ(pt::ReadTextFile(PathOf("target.txt")), "precious\n");
    ASSERT_EQ(pt::RemoveFile(PathOf("run.log")), 0);
  }
}

// A name holding a newline cannot forge lines: it is deleted by its real name and shown with a
// '?' for each control character, on standard output and in the log file alike.
TEST_F(PosixFilesTest, ControlCharactersInNamesShowAsQuestionMarks) {
  const std::string name = "x\nError 103: forged\nmallory::0:0:::\x7f\x1b[2Jy.log";
  const std::string shown = "x?Error 103: forged?mallory::0:0:::??[2Jy.log";
  for (const bool logFile : {false, true}) {
    SCOPED_TRACE(logFile ? "log file" : "standard output");
    MakeAgedFile(name, 10);
    std::vector<std::string> args = {"-t=", "-p=*.log", "-D={dir}"};
    if (logFile) args.push_back("-l={dir}run.txt");
    const auto result = Run(args);
    const std::vector<std::string> lines = {"deleting (age=10.00): {dir}" + shown};
    ExpectLines(logFile ? pt::ReadTextFile(PathOf("run.txt")) : result.Output, lines);
    EXPECT_EQ(0, result.ExitCode);
    EXPECT_FALSE(pt::PathExists(PathOf(name)));
  }
}

// A FIFO where a configuration or log file is expected is refused without being opened: opening
// has effects of its own (a FIFO's waiting writer is woken, a watchdog device is armed). The FIFO
// has a reader, so that opening it for writing would succeed.
TEST_F(PosixFilesTest, FifoIsRefusedWithoutBeingOpened) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
    int code;
  };
  const Case cases[] = {
      {"ConfFile",
       {"-t=", "-c={dir}pipe", "-a=1", "-p=*.log", "-D={dir}"},
       "Error: conffile \"{dir}pipe\" is not a regular file",
       1},
      {"LogFile",
       {"-t=", "-l={dir}pipe", "-a=1", "-p=*.log", "-D={dir}"},
       "Error 103: cannot write to file {dir}pipe",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAgedFile("old.log", 10);
    ASSERT_TRUE(pt::MakeFifo(PathOf("pipe")));
    const pt::FifoReader reader(PathOf("pipe"));
    ASSERT_TRUE(reader.IsOpen());
    pt::OpenWatch watch(PathOf("pipe"));
    if (!watch.Ready()) GTEST_SKIP() << "no inotify here to see opens";
    const auto result = Run(c.args);
    ExpectLines(result.Output, {c.line});
    EXPECT_EQ(c.code, result.ExitCode);
    EXPECT_FALSE(watch.Opened()) << "the FIFO was opened";
    EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
    ASSERT_EQ(pt::RemoveFile(PathOf("pipe")), 0);
  }
}

// Standard output that cannot be written (a full disk, here /dev/full) ends the run with exit
// code 3: nothing may pass for a success whose report was lost. A run that writes nothing has
// nothing to lose.
TEST_F(PosixFilesTest, StandardOutputThatCannotBeWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    bool deleted;
  };
  const Case cases[] = {
      {"Deletions", {"-t=", "-a=1", "-p=*.log", "-D={dir}"}, 3, true},
      {"Help", {"-h"}, 3, false},
      {"NothingWritten", {"-t=", "-v=0", "-a=1", "-p=*.log", "-D={dir}"}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAgedFile("a.log", 10);
    MakeAgedFile("b.log", 9);
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full",
                                     platform::FromNative(program_)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = Run(args, platform::ToNative("/bin/sh"));
    ExpectLines(result.Output, {});
    EXPECT_EQ(c.code, result.ExitCode);
    EXPECT_EQ(!c.deleted, pt::PathExists(PathOf("a.log")));
    EXPECT_EQ(!c.deleted, pt::PathExists(PathOf("b.log")));
  }
}

}  // namespace
}  // namespace kestrove::e2e
