// Configuration files reached through symbolic links (the Windows build's tests make none).
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

using ConfFileLinkTest = E2eTest;

// A file that names itself through a symbolic link is the same file and is refused.
TEST_F(ConfFileLinkTest, FileNamesItselfThroughLink) {
  MakeTextFile("a.conf", {"-c=link.conf"});
  if (!platform::testing::MakeSymlink(PathOf("a.conf"), PathOf("link.conf"))) {
    GTEST_SKIP() << "no symbolic links here";
  }
  const auto result = Run({"-t=", "-c={dir}a.conf"});
  ExpectLines(result.Output, {"Error: Recursive conffile definition to \"{dir}link.conf\" "
                              "detected (last definition was in \"{dir}a.conf\")"});
  EXPECT_EQ(1, result.ExitCode);
}

}  // namespace
}  // namespace kestrove::e2e
