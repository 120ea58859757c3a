// Faults on disk that only Windows shows: a read-only file refuses deletion.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

using DiskFaultTest = E2eTest;

// Windows refuses to delete a read-only file with error 5; the others are deleted. (POSIX deletes
// read-only files in a writable directory.)
TEST_F(DiskFaultTest, ReadOnlyFile) {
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
