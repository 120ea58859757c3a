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

}  // namespace
}  // namespace kestrove::e2e
