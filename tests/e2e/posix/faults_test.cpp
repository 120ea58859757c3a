// Faults on disk that only POSIX shows: deletions refused by a sticky directory, a working
// directory or configuration file the user may not read, and a log file the user may not write
// to. The program runs as an unprivileged user; as root that needs
// setpriv and a scratch directory the user can reach, else the tests are skipped.
#include <filesystem>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr unsigned kNobody = 65534;

using DiskFaultTest = E2eTest;

// In a sticky directory only the owner of a file (or of the directory) may delete it: the other
// owner's files fail with EPERM (1), the user's own file is deleted.
TEST_F(DiskFaultTest, StickyDirectoryRefusesAnotherOwnersFile) {
  if (!pt::IsPrivileged()) GTEST_SKIP() << "needs root to give files to another user";
  MakeAgedFile("shared/a.log", 10);
  MakeAgedFile("shared/b.log", 9);
  MakeAgedFile("shared/c.log", 8);
  ASSERT_TRUE(pt::SetOwner(PathOf("shared/b.log"), kNobody, kNobody));
  fs::permissions(fs::path(PathOf("shared")), fs::perms::all | fs::perms::sticky_bit);
  std::vector<std::string> args = {"-t=", "-a=1", "-p=*.log", "-D={dir}shared"};
  NativeString program;
  Unprivileged(&args, &program);
  if (IsSkipped() || HasFatalFailure()) return;
  const pt::ProcessResult result = Run(args, program);
  ExpectLines(result.Output, {"deleting (age=10.00): {dir}shared{/}a.log - failed with error 1",
                              "deleting (age=9.00): {dir}shared{/}b.log",
                              "deleting (age=8.00): {dir}shared{/}c.log - failed with error 1"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("shared/a.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("shared/b.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("shared/c.log")));
}

// A log file the user may not write to: it is found out before the first removal, so the run
// ends with exit code 3, the file keeps its content, and nothing is deleted unrecorded.
// (Wine running as root appends to read-only files, so the Windows build has no such test.)
TEST_F(DiskFaultTest, ReadOnlyLogFile) {
  MakeAgedFile("work/a.log", 10);
  MakeAgedFile("work/b.log", 9);
  MakeTextFile("run.log", {"earlier"});
  ASSERT_TRUE(pt::SetReadOnly(PathOf("run.log"), true));
  fs::permissions(fs::path(PathOf("work")), fs::perms::all);
  std::vector<std::string> args = {"-t=", "-a=1", "-p=*.log", "-D={dir}work", "-l={dir}run.log"};
  NativeString program;
  Unprivileged(&args, &program);
  if (IsSkipped() || HasFatalFailure()) return;
  const pt::ProcessResult result = Run(args, program);
  ASSERT_TRUE(pt::SetReadOnly(PathOf("run.log"), false));
  ExpectLines(result.Output, {"Error 103: cannot write to file {dir}run.log"});
  EXPECT_EQ(3, result.ExitCode);
  ExpectLines(pt::ReadTextFile(PathOf("run.log")), {"earlier"});
  EXPECT_TRUE(pt::PathExists(PathOf("work/a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("work/b.log")));
}

// A working directory the user may not read (mode 0700, another owner), or may read but not
// search (0744: its names are seen, but no entry can be examined): neither is an empty directory.
// One line says so, the exit code is 5, so that a scheduled cleanup that lost its access does not
// pass for one that found nothing to do, and nothing is deleted.
TEST_F(DiskFaultTest, UnreadableOrUnsearchableDirectoryIsReported) {
  struct Case {
    const char* name;
    fs::perms mode;
  };
  const Case cases[] = {
      {"unreadable", fs::perms::owner_all},
      {"unsearchable", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAgedFile("closed/a.log", 10);
    fs::permissions(fs::path(PathOf("closed")), c.mode);
    std::vector<std::string> args = {"-t=", "-p=*.log", "-D={dir}closed"};
    NativeString program;
    Unprivileged(&args, &program);
    if (IsSkipped() || HasFatalFailure()) return;
    const pt::ProcessResult result = Run(args, program);
    ExpectLines(result.Output, {"reading directory {dir}closed - failed with error 13"});
    EXPECT_EQ(5, result.ExitCode);
    fs::permissions(fs::path(PathOf("closed")), fs::perms::owner_all);
    EXPECT_TRUE(pt::PathExists(PathOf("closed/a.log")));
  }
}

// A symbolic link whose target cannot be examined (a directory on its way that the user may not
// search) might lead to a directory: it is not listed, and the run says that it could not
// examine an entry.
TEST_F(DiskFaultTest, LinkThatCannotBeFollowedIsReported) {
  MakeAgedFile("closed/sub/x.log", 1);
  MakeAgedFile("work/keep.txt", 1);
  ASSERT_TRUE(pt::MakeSymlink(PathOf("closed/sub"), PathOf("work/lib")));
  fs::permissions(fs::path(PathOf("closed")), fs::perms::none);
  fs::permissions(fs::path(PathOf("work")), fs::perms::all);
  std::vector<std::string> args = {"-t=", "-p=l*", "-D={dir}work"};
  NativeString program;
  Unprivileged(&args, &program);
  if (IsSkipped() || HasFatalFailure()) return;
  const pt::ProcessResult result = Run(args, program);
  fs::permissions(fs::path(PathOf("closed")), fs::perms::owner_all);
  ExpectLines(result.Output, {"reading directory {dir}work - failed with error 13"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("work/lib")));
  EXPECT_TRUE(pt::PathExists(PathOf("closed/sub/x.log")));
}

// A configuration file the user may not read (mode 0600, another owner: a scheduler running the
// job as the wrong user) is refused, so its --fake and excludes cannot be lost without a word.
TEST_F(DiskFaultTest, UnreadableConfFileIsRefused) {
  MakeAgedFile("old.log", 10);
  MakeTextFile("private.conf", {"--fake"});
  fs::permissions(fs::path(PathOf("private.conf")), fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> args = {"-t=", "-c={dir}private.conf", "-p=*.log", "-D={dir}"};
  NativeString program;
  Unprivileged(&args, &program);
  if (IsSkipped() || HasFatalFailure()) return;
  const pt::ProcessResult result = Run(args, program);
  ExpectLines(result.Output, {"Error: conffile \"{dir}private.conf\" cannot be read (error 13)"});
  EXPECT_EQ(1, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
}

}  // namespace
}  // namespace kestrove::e2e
