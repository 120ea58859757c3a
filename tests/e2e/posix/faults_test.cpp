// Faults on disk that only POSIX shows: deletions refused by a directory without write permission
// or by a sticky directory, a working directory or configuration file the user may not read, and
// a log file the user may not write to. The program runs as an unprivileged user; as root that
// needs setpriv and a scratch directory the user can reach, else the rows are skipped.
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

}  // namespace
}  // namespace kestrove::e2e
