// A deletion that fails on POSIX: reported with errno, the run goes on, exit code 5.
#include <filesystem>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

using FailedDeletionTest = E2eTest;

// POSIX cannot hold a file against deletion; a directory without write permission refuses every
// deletion with EACCES (13), each reported on its own line. Root ignores permissions, so as root
// the program runs as an unprivileged user.
TEST_F(FailedDeletionTest, UnwritableDirectoryReportsEachFile) {
  MakeAgedFile("locked/a.log", 10);
  MakeAgedFile("locked/b.log", 9);
  MakeAgedFile("locked/c.log", 8);
  std::vector<std::string> args = {"-t=", "-a=1", "-p=*.log", "-D={dir}locked"};
  NativeString program;
  Unprivileged(&args, &program);
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path locked(PathOf("locked"));
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const pt::ProcessResult result = Run(args, program);
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
  ExpectLines(result.Output, {"deleting (age=10.00): {dir}locked{/}a.log - failed with error 13",
                              "deleting (age=9.00): {dir}locked{/}b.log - failed with error 13",
                              "deleting (age=8.00): {dir}locked{/}c.log - failed with error 13"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("locked/a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("locked/b.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("locked/c.log")));
}

}  // namespace
}  // namespace kestrove::e2e
