// A deletion that fails on Windows: reported with the Windows error code, the run goes on, exit
// code 5.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

using FailedDeletionTest = E2eTest;

// A handle without delete sharing makes the deletion fail with error 32; the files before and
// after it are deleted.
TEST_F(FailedDeletionTest, HeldFileReportsAndGoesOn) {
  MakeAgedFile("locked/a.log", 10);
  MakeAgedFile("locked/b.log", 9);
  MakeAgedFile("locked/c.log", 8);
  pt::HeldFile held(PathOf("locked/b.log"));
  ASSERT_TRUE(held.IsOpen());
  const pt::ProcessResult result = Run({"-t=", "-a=1", "-p=*.log", "-D={dir}locked"});
  ExpectLines(result.Output, {"deleting (age=10.00): {dir}locked{/}a.log",
                              "deleting (age=9.00): {dir}locked{/}b.log - failed with error 32",
                              "deleting (age=8.00): {dir}locked{/}c.log"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_FALSE(pt::PathExists(PathOf("locked/a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("locked/b.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("locked/c.log")));
}

}  // namespace
}  // namespace kestrove::e2e
