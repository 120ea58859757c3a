// Faults on disk that only POSIX shows: deletions refused by a directory without write permission
// or by a sticky directory, a working directory or configuration file the user may not read, and
// a log file the user may not write to. The program runs as an unprivileged user; as root that
// needs setpriv and a scratch directory the user can reach, else the rows are skipped. Then
// writes that fail part-way through the removals: a closed pipe, the file-size limit, a full
// file system.
#include <filesystem>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr unsigned kNobody = 65534;

// The native path of `name` in the scratch directory `dir`.
NativeString In(const NativeString& dir, const std::string& name) {
  return dir + platform::ToNative(name);
}

void SetMode(const NativeString& dir, const std::string& name, fs::perms mode) {
  fs::permissions(fs::path(In(dir, name)), mode);
}

class DiskFaultTest : public E2eCaseTest {};

TEST_P(DiskFaultTest, ReportsAndKeepsTheFiles) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, DiskFaultTest,
    Rows({
        // POSIX cannot hold a file against deletion; a directory without write permission refuses
        // every deletion with EACCES (13), each reported on its own line.
        Case("UnwritableDirectory")
            .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}locked"})
            .Files({{"locked/a.log", 10}, {"locked/b.log", 9}, {"locked/c.log", 8}})
            .Before([](const NativeString& dir) {
              SetMode(dir, "locked",
                      fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            })
            .AsUnprivileged()
            .After([](const NativeString& dir) {
              fs::permissions(fs::path(In(dir, "locked")), fs::perms::owner_write,
                              fs::perm_options::add);
            })
            .Lines({"deleting (age=10.00): {dir}locked{/}a.log - failed with error 13",
                    "deleting (age=9.00): {dir}locked{/}b.log - failed with error 13",
                    "deleting (age=8.00): {dir}locked{/}c.log - failed with error 13"})
            .Exit(5)
            .Left({"locked/a.log", "locked/b.log", "locked/c.log"}),
        // In a sticky directory only the owner of a file (or of the directory) may delete it: the
        // other owner's files fail with EPERM (1), the user's own file is deleted.
        Case("StickyDirectoryRefusesAnotherOwnersFile")
            .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}shared"})
            .Files({{"shared/a.log", 10}, {"shared/b.log", 9}, {"shared/c.log", 8}})
            .Before([](const NativeString& dir) {
              if (!pt::IsPrivileged()) GTEST_SKIP() << "needs root to give files to another user";
              ASSERT_TRUE(pt::SetOwner(In(dir, "shared/b.log"), kNobody, kNobody));
              SetMode(dir, "shared", fs::perms::all | fs::perms::sticky_bit);
            })
            .AsUnprivileged()
            .Lines({"deleting (age=10.00): {dir}shared{/}a.log - failed with error 1",
                    "deleting (age=9.00): {dir}shared{/}b.log",
                    "deleting (age=8.00): {dir}shared{/}c.log - failed with error 1"})
            .Exit(5)
            .Left({"shared/a.log", "shared/c.log"}),
        // A log file the user may not write to: it is found out before the first removal, so the
        // run ends with exit code 3, the file keeps its content, and nothing is deleted
        // unrecorded. (Wine running as root appends to read-only files, so the Windows build has
        // no such row.)
        Case("ReadOnlyLogFile")
            .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}work", "-l={dir}run.log"})
            .Files({{"work/a.log", 10}, {"work/b.log", 9}})
            .Texts({{"run.log", {"earlier"}}})
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::SetReadOnly(In(dir, "run.log"), true));
              SetMode(dir, "work", fs::perms::all);
            })
            .AsUnprivileged()
            .After([](const NativeString& dir) {
              ASSERT_TRUE(pt::SetReadOnly(In(dir, "run.log"), false));
            })
            .Lines({"Error 103: cannot write to file {dir}run.log"})
            .Exit(3)
            .Left({"work/a.log", "work/b.log"})
            .Outputs({{"run.log", {"earlier"}}}),
        // A working directory the user may not read (mode 0700, another owner), or may read but
        // not search (0744: its names are seen, but no entry can be examined): neither is an
        // empty directory. One line says so, the exit code is 5, so that a scheduled cleanup that
        // lost its access does not pass for one that found nothing to do, and nothing is deleted.
        Case("UnreadableDirectory")
            .Args({"-t=", "-p=*.log", "-D={dir}closed"})
            .Files({{"closed/a.log", 10}})
            .Before([](const NativeString& dir) { SetMode(dir, "closed", fs::perms::owner_all); })
            .AsUnprivileged()
            .Lines({"reading directory {dir}closed - failed with error 13"})
            .Exit(5)
            .Left({"closed/a.log"}),
        Case("UnsearchableDirectory")
            .Args({"-t=", "-p=*.log", "-D={dir}closed"})
            .Files({{"closed/a.log", 10}})
            .Before([](const NativeString& dir) {
              SetMode(dir, "closed",
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
            })
            .AsUnprivileged()
            .After([](const NativeString& dir) { SetMode(dir, "closed", fs::perms::owner_all); })
            .Lines({"reading directory {dir}closed - failed with error 13"})
            .Exit(5)
            .Left({"closed/a.log"}),
        // A symbolic link whose target cannot be examined (a directory on its way that the user
        // may not search) might lead to a directory: it is not listed, and the run says that it
        // could not examine an entry.
        Case("LinkThatCannotBeFollowed")
            .Args({"-t=", "-p=l*", "-D={dir}work"})
            .Files({{"closed/sub/x.log", 1}, {"work/keep.txt", 1}})
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::MakeSymlink(In(dir, "closed/sub"), In(dir, "work/lib")));
              SetMode(dir, "closed", fs::perms::none);
              SetMode(dir, "work", fs::perms::all);
            })
            .AsUnprivileged()
            .After([](const NativeString& dir) {
              SetMode(dir, "closed", fs::perms::owner_all);
              EXPECT_TRUE(pt::PathExists(In(dir, "work/lib"))) << "the link stays";
            })
            .Lines({"reading directory {dir}work - failed with error 13"})
            .Exit(5)
            .Left({"closed/sub/x.log", "work/keep.txt"}),
        // A configuration file the user may not read (mode 0600, another owner: a scheduler
        // running the job as the wrong user) is refused, so its --fake and excludes cannot be
        // lost without a word.
        Case("UnreadableConfFile")
            .Args({"-t=", "-c={dir}private.conf", "-p=*.log", "-D={dir}"})
            .Files({{"old.log", 10}})
            .Texts({{"private.conf", {"--fake"}}})
            .Before([](const NativeString& dir) {
              SetMode(dir, "private.conf", fs::perms::owner_read | fs::perms::owner_write);
            })
            .AsUnprivileged()
            .Lines({"Error: conffile \"{dir}private.conf\" cannot be read (error 13)"})
            .Exit(1)
            .Left({"old.log"}),
    }),
    CaseName);

// Writes that fail while files are removed: a pipe its reader closed, the file-size limit and a
// full file system. None may kill the run between a removal and its line, nor end it as a
// success: each ends it with exit code 3, after at most one batch of removals without a log
// file, and with a log file after the removal whose line could not be written, which goes to
// standard output instead.
class FailedWriteTest : public E2eTest {
 protected:
  // Runs the built program with `args` (expanded) through `script`, a bash script that gets the
  // program and the arguments as "$0" and "$@".
  pt::ProcessResult RunThroughShell(const std::string& script,
                                    const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", script, platform::FromNative(program_)};
    all.insert(all.end(), args.begin(), args.end());
    return Run(all, platform::ToNative("/bin/bash"));
  }
  int CountLeft(const std::vector<std::string>& names) const {
    int left = 0;
    for (const std::string& name : names) left += pt::PathExists(PathOf(name)) ? 1 : 0;
    return left;
  }
};

// `kestrove ... | head -n 1`: the reader goes after one line, while the run writes the lines of
// its first batch of removals. The run ends with exit code 3, not killed by SIGPIPE, and never
// starts its second batch.
TEST_F(FailedWriteTest, ClosedPipeEndsTheRunAfterOneBatch) {
  constexpr int kBatch = 4096;
  constexpr int kFiles = 5000;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("work/f" + std::to_string(i) + ".log");
    MakeAgedFile(names.back(), 10);
    if (HasFatalFailure()) return;
  }
  const pt::ProcessResult result = RunThroughShell("set -o pipefail; \"$0\" \"$@\" | head -n 1",
                                                   {"-t=", "-a=1", "-p=*.log", "-D={dir}work"});
  EXPECT_EQ(result.ExitCode, 3) << result.Output;
  EXPECT_EQ(result.Output.rfind("deleting (age=10.00): " + Expand("{dir}work/f"), 0), 0U)
      << result.Output;
  const int gone = kFiles - CountLeft(names);
  EXPECT_GE(gone, 1);
  EXPECT_LE(gone, kBatch);
}

// A log file at the file-size limit (ulimit -f, set in the child): the first removal's line
// cannot be written (EFBIG, 27). The run is not killed by SIGXFSZ: the error and the removal's
// line go to standard output, the run stops before the next removal, and the log is unchanged.
TEST_F(FailedWriteTest, LogFileAtTheFileSizeLimit) {
  constexpr int kLimitBytes = 8 * 1024;  // ulimit -f 8: 1024-byte blocks
  MakeAgedFile("work/a.log", 10);
  MakeAgedFile("work/b.log", 9);
  MakeAgedFile("work/c.log", 8);
  ASSERT_TRUE(pt::WriteTextFile(PathOf("run.log"), std::string(kLimitBytes, 'x')));
  const pt::ProcessResult result =
      RunThroughShell("ulimit -f 8 && exec \"$0\" \"$@\"",
                      {"-t=", "-a=1", "-p=*.log", "-D={dir}work", "-l={dir}run.log"});
  EXPECT_EQ(result.ExitCode, 3) << result.Output;
  ExpectLines(result.Output, {"Error 27: cannot write to file {dir}run.log",
                              "deleting (age=10.00): {dir}work/a.log"});
  EXPECT_FALSE(pt::PathExists(PathOf("work/a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("work/b.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("work/c.log")));
  EXPECT_EQ(pt::ReadTextFile(PathOf("run.log")), std::string(kLimitBytes, 'x'));
}

// A log file on a full file system (a small tmpfs in a mount namespace of the run's own): the
// log is created, but its first line finds no space (ENOSPC, 28). The error and the removal's
// line go to standard output, and the run stops before the next removal.
TEST_F(FailedWriteTest, LogFileOnAFullFileSystem) {
  if (!pt::IsPrivileged()) GTEST_SKIP() << "needs root to mount a small file system";
  const pt::ProcessResult probe = pt::RunProcess(
      platform::ToNative("/usr/bin/unshare"), {"-m", "/bin/mount", "-t", "tmpfs", "none", "/mnt"});
  if (probe.ExitCode != 0) GTEST_SKIP() << "no mount namespace here: " << probe.Output;
  MakeAgedFile("work/a.log", 10);
  MakeAgedFile("work/b.log", 9);
  MakeAgedFile("work/c.log", 8);
  MakeParents("full/x");
  ASSERT_FALSE(HasFatalFailure());
  // The mount lives in the namespace alone and goes with it, whatever the run does.
  const std::string fill =
      "/bin/mount -t tmpfs -o size=16k none \"$1\" || exit 99; cat /dev/zero > \"$1/fill\" "
      "2>/dev/null; shift; exec \"$@\"";
  const pt::ProcessResult result =
      Run({"-m", "/bin/bash", "-c", fill, "bash", "{dir}full", platform::FromNative(program_),
           "-t=", "-a=1", "-p=*.log", "-D={dir}work", "-l={dir}full/run.log"},
          platform::ToNative("/usr/bin/unshare"));
  EXPECT_EQ(result.ExitCode, 3) << result.Output;
  ExpectLines(result.Output, {"Error 28: cannot write to file {dir}full/run.log",
                              "deleting (age=10.00): {dir}work/a.log"});
  EXPECT_FALSE(pt::PathExists(PathOf("work/a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("work/b.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("work/c.log")));
}

}  // namespace
}  // namespace kestrove::e2e
