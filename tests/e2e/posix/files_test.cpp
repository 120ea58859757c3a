// What only a POSIX file system holds: FIFOs and devices where a configuration or log file is
// expected, a log file that is a symbolic link, and file names with control characters. None of
// them may hang the run, redirect its writing or forge a line.
#include "e2e/e2e_util.h"

#include <algorithm>
#include <sstream>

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

// Characters that some readers take for line breaks (NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR,
// C1 controls such as CSI) and bytes outside UTF-8 are shown as '?' too; the files are still
// deleted by their real names.
TEST_F(PosixFilesTest, UnicodeLineBreaksInNamesShowAsQuestionMarks) {
  struct Name {
    std::string real;
    std::string shown;
  };
  const Name names[] = {
      {"a\xe2\x80\xa8"
       "deleting (age=99.00): b.log",
       "a?deleting (age=99.00): b.log"},
      {"c\xe2\x80\xa9"
       "d\xc2\x85"
       "e.log",
       "c?d?e.log"},
      {"f\x85g\x9b"
       "h.log",
       "f?g?h.log"},
      {"caf\xc3\xa9.log", "caf\xc3\xa9.log"},
  };
  std::vector<std::string> lines;
  for (const Name& name : names) {
    MakeAgedFile(name.real, 10);
    lines.push_back("deleting (age=10.00): {dir}" + name.shown);
  }
  std::sort(lines.begin(), lines.end());
  const auto result = Run({"-t=", "-p=*.log", "-D={dir}", "-l={dir}run.txt"});
  EXPECT_EQ(0, result.ExitCode);
  std::vector<std::string> written;
  std::istringstream log(pt::ReadTextFile(PathOf("run.txt")));
  for (std::string line; std::getline(log, line);) written.push_back(Expand(line));
  std::sort(written.begin(), written.end());
  std::vector<std::string> expected;
  for (const std::string& line : lines) expected.push_back(Expand(line));
  EXPECT_EQ(written, expected);
  for (const Name& name : names) EXPECT_FALSE(pt::PathExists(PathOf(name.real))) << name.shown;
}

// "?" stands for one character, also where UTF-8 takes several bytes for it.
TEST_F(PosixFilesTest, QuestionMarkMatchesOneCharacter) {
  struct Row {
    std::string pattern;
    std::vector<std::string> gone;
  };
  const std::string umlaut = "\xc3\xa4.log";
  const std::string cjk = "\xe6\x97\xa5\xe6\x9c\xac.log";
  const Row rows[] = {
      {"?.log", {"x.log", umlaut}},
      {"??.log", {"ab.log", cjk}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    const std::vector<std::string> all = {"x.log", "ab.log", umlaut, cjk};
    for (const std::string& name : all) MakeAgedFile(name, 10);
    const auto result = Run({"-t=", "-v=0", "-p=" + row.pattern, "-D={dir}"});
    EXPECT_EQ(0, result.ExitCode);
    for (const std::string& name : all) {
      const bool gone = std::find(row.gone.begin(), row.gone.end(), name) != row.gone.end();
      EXPECT_EQ(!gone, pt::PathExists(PathOf(name))) << name;
      if (!gone) {
        ASSERT_EQ(pt::RemoveFile(PathOf(name)), 0);
      }
    }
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
