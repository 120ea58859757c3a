// Faults on disk, end to end: deletions the system refuses and log files that cannot be written.
// Each refused deletion gets its own line and error number while the other files are still
// handled; a log file that cannot be written ends the run with exit code 3 before anything more
// is deleted.
#include <filesystem>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr unsigned kNobody = 65534;

class LogFileFaultTest : public E2eCaseTest {};

TEST_P(LogFileFaultTest, EndsWithExitCodeThree) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, LogFileFaultTest,
    ::testing::Values(
        // The first line written is the oldest file's deletion: that file is gone, the
        // failure ends the run, and the next file stays.
        Case("LogDirectoryMissing")
            .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}", "-l={dir}missing{/}run.log"})
            .Files({{"a.log", 10}, {"b.log", 9}})
            .Lines({"Error 103: cannot write to file {dir}missing{/}run.log"})
            .Exit(3)
            .Left({"b.log"}),
        // At level 3 the option dump is the first line: nothing is scanned or deleted.
        Case("LogPathIsDirectory")
            .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}", "-l={dir}logs", "-v=3"})
            .Files({{"a.log", 10}, {"b.log", 9}})
            .Texts({{"logs/keep.txt", {"x"}}})
            .Lines({"Error 103: cannot write to file {dir}logs"})
            .Exit(3)
            .Left({"a.log", "b.log"})),
    CaseName);

class DiskFaultTest : public E2eTest {
 protected:
  // Makes `args` run the program as an unprivileged user. As root that is user 65534 through
  // setpriv, with a copy of the program in the scratch directory, which is opened for everyone;
  // otherwise the program runs as the current user. Returns the program to run (empty: the
  // built one), or skips the test when root has no setpriv.
  NativeString Unprivileged(std::vector<std::string>* args) {
    if (!pt::IsPrivileged()) return NativeString();
    const NativeString setpriv = platform::ToNative("/usr/bin/setpriv");
    if (!pt::PathExists(setpriv)) {
      skipped_ = true;
      return NativeString();
    }
    UseCopiedProgram("kestrove");
    fs::permissions(fs::path(dir_), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    args->insert(args->begin(), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                 platform::FromNative(program_)});
    return setpriv;
  }

  bool skipped_ = false;
};

// In a sticky directory only the owner of a file (or of the directory) may delete it: the other
// owner's files fail with EPERM (1), the user's own file is deleted.
TEST_F(DiskFaultTest, StickyDirectoryRefusesAnotherOwnersFile) {
  if (platform::kWindowsPaths || !pt::IsPrivileged()) GTEST_SKIP() << "needs POSIX and root";
  MakeAgedFile("shared/a.log", 10);
  MakeAgedFile("shared/b.log", 9);
  MakeAgedFile("shared/c.log", 8);
  ASSERT_TRUE(pt::SetOwner(PathOf("shared/b.log"), kNobody, kNobody));
  fs::permissions(fs::path(PathOf("shared")), fs::perms::all | fs::perms::sticky_bit);
  std::vector<std::string> args = {"-t=", "-a=1", "-p=*.log", "-D={dir}shared"};
  const NativeString program = Unprivileged(&args);
  if (skipped_) GTEST_SKIP() << "running as root without setpriv";
  ASSERT_FALSE(HasFatalFailure());
  const pt::ProcessResult result = Run(args, program);
  ExpectLines(result.Output, {"deleting (age=10.00): {dir}shared{/}a.log - failed with error 1",
                              "deleting (age=9.00): {dir}shared{/}b.log",
                              "deleting (age=8.00): {dir}shared{/}c.log - failed with error 1"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("shared/a.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("shared/b.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("shared/c.log")));
}

// A working directory the user may not read: one line says so and the exit code is 5, so that a
// scheduled cleanup that lost its access does not pass for one that found nothing to do.
TEST_F(DiskFaultTest, UnreadableDirectoryIsReported) {
  if (platform::kWindowsPaths || !pt::IsPrivileged()) GTEST_SKIP() << "needs POSIX and root";
  MakeAgedFile("closed/a.log", 10);
  fs::permissions(fs::path(PathOf("closed")), fs::perms::owner_all);
  std::vector<std::string> args = {"-t=", "-p=*.log", "-D={dir}closed"};
  const NativeString program = Unprivileged(&args);
  if (skipped_) GTEST_SKIP() << "running as root without setpriv";
  ASSERT_FALSE(HasFatalFailure());
  const pt::ProcessResult result = Run(args, program);
  ExpectLines(result.Output, {"reading directory {dir}closed - failed with error 13"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("closed/a.log")));
}

// A configuration file the user may not read (mode 0600, another owner: a scheduler running the
// job as the wrong user) is refused, so its --fake and excludes cannot be lost without a word.
TEST_F(DiskFaultTest, UnreadableConfFileIsRefused) {
  if (platform::kWindowsPaths || !pt::IsPrivileged()) GTEST_SKIP() << "needs POSIX and root";
  MakeAgedFile("old.log", 10);
  MakeTextFile("private.conf", {"--fake"});
  fs::permissions(fs::path(PathOf("private.conf")), fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> args = {"-t=", "-c={dir}private.conf", "-p=*.log", "-D={dir}"};
  const NativeString program = Unprivileged(&args);
  if (skipped_) GTEST_SKIP() << "running as root without setpriv";
  ASSERT_FALSE(HasFatalFailure());
  const pt::ProcessResult result = Run(args, program);
  ExpectLines(result.Output, {"Error: conffile \"{dir}private.conf\" cannot be read (error 13)"});
  EXPECT_EQ(1, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("old.log")));
}

// A log file the user may not write to: the first line fails, the run ends with exit code 3,
// the file keeps its content, and only the file whose deletion that line reported is gone.
TEST_F(DiskFaultTest, ReadOnlyLogFile) {
  if constexpr (platform::kWindowsPaths) {
    GTEST_SKIP() << "Wine running as root appends to read-only files";
  }
  MakeAgedFile("work/a.log", 10);
  MakeAgedFile("work/b.log", 9);
  MakeTextFile("run.log", {"earlier"});
  ASSERT_TRUE(pt::SetReadOnly(PathOf("run.log"), true));
  if constexpr (!platform::kWindowsPaths) {
    fs::permissions(fs::path(PathOf("work")), fs::perms::all);
  }
  std::vector<std::string> args = {"-t=", "-a=1", "-p=*.log", "-D={dir}work", "-l={dir}run.log"};
  const NativeString program = Unprivileged(&args);
  if (skipped_) GTEST_SKIP() << "running as root without setpriv";
  ASSERT_FALSE(HasFatalFailure());
  const pt::ProcessResult result = Run(args, program);
  ASSERT_TRUE(pt::SetReadOnly(PathOf("run.log"), false));
  ExpectLines(result.Output, {"Error 103: cannot write to file {dir}run.log"});
  EXPECT_EQ(3, result.ExitCode);
  ExpectLines(pt::ReadTextFile(PathOf("run.log")), {"earlier"});
  EXPECT_FALSE(pt::PathExists(PathOf("work/a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("work/b.log")));
}

// Windows refuses to delete a read-only file with error 5; the others are deleted.
TEST_F(DiskFaultTest, ReadOnlyFileOnWindows) {
  if constexpr (!platform::kWindowsPaths) {
    GTEST_SKIP() << "POSIX deletes read-only files in a writable directory";
  }
  MakeAgedFile("a.log", 10);
  MakeAgedFile("b.log", 9);
  MakeAgedFile("c.log", 8);
  ASSERT_TRUE(pt::SetReadOnly(PathOf("b.log"), true));
  const pt::ProcessResult result = Run({"-t=", "-a=1", "-p=*.log", "-D={dir}"});
  ASSERT_TRUE(pt::SetReadOnly(PathOf("b.log"), false));
  ExpectLines(result.Output, {"deleting (age=10.00): {dir}a.log",
                              "deleting (age=9.00): {dir}b.log - failed with error 5",
                              "deleting (age=8.00): {dir}c.log"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_FALSE(pt::PathExists(PathOf("a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("b.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("c.log")));
}

}  // namespace
}  // namespace kestrove::e2e
