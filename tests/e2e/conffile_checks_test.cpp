// Configuration files that must not fool the run: a file whose lines could be lost in part or in
// whole (a byte-order mark, UTF-16, NUL bytes, more than 16 MiB, nesting without end) is refused
// with one line and exit code 1 before anything is deleted, and a UTF-8 file is read as UTF-8.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

const std::vector<AgedFile> kOldFiles = {{"old.log", 10}, {"current.log", 10}};
const std::vector<std::string> kArgs = {"-t=", "-c={dir}a.conf", "-p=*.log", "-D={dir}"};

class ConfFileCheckTest : public E2eCaseTest {};

TEST_P(ConfFileCheckTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, ConfFileCheckTest,
    Rows({
        // A byte-order mark (Notepad can write one) no longer hides the first line.
        Case("ByteOrderMarkThenFake")
            .Args(kArgs)
            .Files(kOldFiles)
            .Texts({{"a.conf", {"\xef\xbb\xbf--fake", "-x=current.log"}}})
            .Lines({"faked deleting (age=10.00): {dir}old.log"})
            .Left({"old.log", "current.log"}),
        Case("Utf16LittleEndian")
            .Args(kArgs)
            .Files(kOldFiles)
            .Texts({{"a.conf", {std::string("\xff\xfe-\0-\0f\0a\0k\0e\0", 14)}}})
            .Lines({"Error: conffile \"{dir}a.conf\" is not a text file"})
            .Exit(1)
            .Left({"old.log", "current.log"}),
        Case("Utf16BigEndian")
            .Args(kArgs)
            .Files(kOldFiles)
            .Texts({{"a.conf", {std::string("\xfe\xff\0-\0-\0f\0a\0k\0e", 14)}}})
            .Lines({"Error: conffile \"{dir}a.conf\" is not a text file"})
            .Exit(1)
            .Left({"old.log", "current.log"}),
        // A NUL byte would cut the value short where the program reads it, while the option
        // dump and the messages showed all of it.
        Case("NulByte")
            .Args(kArgs)
            .Files(kOldFiles)
            .Texts({{"a.conf", {"--fake", std::string("-x=current.log\0/x", 17)}}})
            .Lines({"Error: conffile \"{dir}a.conf\" is not a text file"})
            .Exit(1)
            .Left({"old.log", "current.log"}),
        // The default configuration file is checked like any other, before the command line
        // (and its -t=) is read.
        Case("DefaultFileInUtf16")
            .Copied()
            .Args({"-t=", "-p=*.log", "-D={dir}"})
            .Files(kOldFiles)
            .Texts({{"bin/cleanup.conf", {std::string("\xff\xfe-\0f\0", 6)}}})
            .Lines({"re:.* Error: conffile \".*cleanup\\.conf\" is not a text file"})
            .Exit(1)
            .Left({"old.log", "current.log"}),
        Case("DeviceAsConfFile")
            .Only(Builds::kPosixOnly)
            .Args({"-t=", "-c=/dev/zero", "-p=*.log", "-D={dir}"})
            .Files(kOldFiles)
            .Lines({"Error: conffile \"/dev/zero\" is not a regular file"})
            .Exit(1)
            .Left({"old.log", "current.log"}),
        // POSIX names are case-sensitive: A.conf and a.conf are two files, both read.
        Case("NamesDifferingInCaseOnly")
            .Only(Builds::kPosixOnly)
            .Args({"-t=", "-c={dir}A.conf", "-p=*.log", "-D={dir}"})
            .Files(kOldFiles)
            .Texts({{"A.conf", {"-c=a.conf"}}, {"a.conf", {"-x=current.log"}}})
            .Lines({"deleting (age=10.00): {dir}old.log"})
            .Left({"current.log"}),
        // A mark that declares UTF-8, and one stray byte: Windows read such a file in the ANSI
        // code page, where the exclude name names another file. The file is refused on both
        // builds, and nothing is deleted.
        Case("ByteOrderMarkButNotUtf8")
            .Args(kArgs)
            .Files({{"old.log", 10}, {"\xe6\x97\xa5\xe6\x9c\xac.log", 10}})
            .Texts({{"a.conf", {"\xef\xbb\xbf-x=\xe6\x97\xa5\xe6\x9c\xac.log", "# caf\xe9"}}})
            .Lines({"Error: conffile \"{dir}a.conf\" has a UTF-8 byte-order mark but is not UTF-8"})
            .Exit(1)
            .Left({"old.log", "\xe6\x97\xa5\xe6\x9c\xac.log"}),
        // Without a mark POSIX takes the bytes as they are: the name in the file is the name on
        // disk. (Windows reads such a file in the ANSI code page.)
        Case("NoMarkBytesAsTheyAre")
            .Only(Builds::kPosixOnly)
            .Args(kArgs)
            .Files({{"old.log", 10}, {"caf\xe9.log", 10}})
            .Texts({{"a.conf", {"-x=caf\xe9.log"}}})
            .Lines({"deleting (age=10.00): {dir}old.log"})
            .Left({"caf\xe9.log"}),
        // Notepad writes UTF-8 without a mark; the exclude name must still name the file.
        Case("Utf8ExcludeName")
            .Args(kArgs)
            .Files({{"old.log", 10}, {"caf\xc3\xa9.log", 10}})
            .Texts({{"a.conf", {"-x=caf\xc3\xa9.log"}}})
            .Lines({"deleting (age=10.00): {dir}old.log"})
            .Left({"caf\xc3\xa9.log"}),
    }),
    CaseName);

class ConfFileLimitTest : public E2eTest {};

// Just at 16 MiB a file is read; one byte more and it is refused.
TEST_F(ConfFileLimitTest, SixteenMiBBoundary) {
  struct Row {
    size_t extra;  // bytes past 16 MiB
    std::vector<std::string> lines;
    int exitCode;
  };
  const Row rows[] = {
      {0, {"faked deleting (age=10.00): {dir}old.log"}, 0},
      {1, {"Error: conffile \"{dir}big.conf\" is larger than 16 MiB"}, 1},
  };
  const size_t lineEnd = platform::kLineEnd.size();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extra);
    MakeAgedFile("old.log", 10);
    // "--fake" and one comment line, with their line ends, make up the file.
    const size_t comment = (size_t{16} << 20) - (6 + lineEnd) - lineEnd + row.extra;
    MakeTextFile("big.conf", {"--fake", "#" + std::string(comment - 1, 'x')});
    const auto result = Run({"-t=", "-c={dir}big.conf", "-p=*.log", "-D={dir}"});
    ExpectLines(result.Output, row.lines);
    EXPECT_EQ(row.exitCode, result.ExitCode);
    EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
  }
}

// All configuration files of one run hold at most 64 MiB together: four files of 16 MiB are read,
// and a fifth of a few bytes is refused by its name, before anything is deleted.
TEST_F(ConfFileLimitTest, SixtyFourMiBPerRun) {
  const size_t lineEnd = platform::kLineEnd.size();
  const size_t sixteen = size_t{16} << 20;
  MakeAgedFile("old.log", 10);
  for (const char* name : {"a.conf", "b.conf", "c.conf"}) {
    MakeTextFile(name, {"#" + std::string(sixteen - 1 - lineEnd, 'x')});
  }
  MakeTextFile("d.conf", {"--fake", "#" + std::string(sixteen - (6 + lineEnd) - 1 - lineEnd, 'x')});
  MakeTextFile("e.conf", {"-v=1"});
  std::vector<std::string> args = {
      "-t=",           "-p=*.log", "-D={dir}", "-c={dir}a.conf", "-c={dir}b.conf", "-c={dir}c.conf",
      "-c={dir}d.conf"};
  const auto exact = Run(args);
  ExpectLines(exact.Output, {"faked deleting (age=10.00): {dir}old.log"});
  EXPECT_EQ(0, exact.ExitCode);
  args.push_back("-c={dir}e.conf");
  const auto past = Run(args);
  ExpectLines(past.Output,
              {"Error: conffile \"{dir}e.conf\" takes this run's configuration past 64 MiB"});
  EXPECT_EQ(1, past.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
}

// A chain of 64 files, each naming the next, is read; a 65th level is refused by its name.
TEST_F(ConfFileLimitTest, SixtyFourLevelsOfNesting) {
  struct Row {
    int levels;
    std::vector<std::string> lines;
    int exitCode;
  };
  const Row rows[] = {
      {64, {"faked deleting (age=10.00): {dir}old.log"}, 0},
      {65, {"Error: conffile \"{dir}c65.conf\" is nested deeper than 64 levels"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.levels);
    MakeAgedFile("old.log", 10);
    for (int i = 1; i < row.levels; ++i) {
      MakeTextFile("c" + std::to_string(i) + ".conf", {"-c=c" + std::to_string(i + 1) + ".conf"});
    }
    MakeTextFile("c" + std::to_string(row.levels) + ".conf", {"--fake"});
    const auto result = Run({"-t=", "-c={dir}c1.conf", "-p=*.log", "-D={dir}"});
    ExpectLines(result.Output, row.lines);
    EXPECT_EQ(row.exitCode, result.ExitCode);
    EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
  }
}

}  // namespace
}  // namespace kestrove::e2e
