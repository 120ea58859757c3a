// Windows working directories as administrators type them: "/" for "\", a path from the root of
// the current drive, and a trailing blank or dot that Win32 path rules would drop. The directory
// that is checked must be the one that is cleaned: never a run that examines nothing and says
// nothing.
#include <algorithm>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

using WindowsPathTest = E2eTest;

// "/users/.../logs/" names the directory on the current drive, as it does for Windows itself.
TEST_F(WindowsPathTest, SlashPathFromTheDriveRoot) {
  MakeAgedFile("logs/old.log", 10);
  MakeAgedFile("logs/new.log", 0.1);
  ASSERT_EQ(dir8_.substr(1, 2), ":\\") << "the scratch directory is on a drive";
  std::string fromRoot = dir8_.substr(2) + "logs";
  std::replace(fromRoot.begin(), fromRoot.end(), '\\', '/');
  // The run starts on the scratch directory's drive.
  const pt::ProcessResult result = Run({"-t=", "-a=1", "-p=*.log", "-D=" + fromRoot});
  ExpectLines(result.Output,
              {"deleting (age=10.00): " + Expand("{dir}").substr(2) + "logs\\old.log"});
  EXPECT_EQ(0, result.ExitCode);
  EXPECT_FALSE(pt::PathExists(PathOf("logs/old.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("logs/new.log")));
}

// A working directory written with a trailing blank or dot, or a blank as its last component:
// Win32 rules would drop them in one call and keep them in another. Under Wine the full path
// keeps them, and the run is refused before anything is read; a single trailing dot the full
// path drops, and logs is cleaned.
Case Refused(const std::string& name, const std::string& suffix) {
  return Case(name)
      .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}logs" + suffix})
      .Files({{"logs/old.log", 10}})
      .Lines({"Error: file object \"{dir}logs" + suffix + "\" does not exist"})
      .Exit(1)
      .Left({"logs/old.log"});
}

class TrailingBlankOrDotTest : public E2eCaseTest {};

TEST_P(TrailingBlankOrDotTest, IsNeverASilentRunOnNothing) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(E2e, TrailingBlankOrDotTest,
                         Rows({
                             Refused("TrailingBlank", " "),
                             Case("TrailingDot")
                                 .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}logs."})
                                 .Files({{"logs/old.log", 10}})
                                 .Lines({"deleting (age=10.00): {dir}logs.\\old.log"}),
                             Refused("BlankComponent", "\\ "),
                             Refused("ThreeDots", "..."),
                             Refused("BlankThenDot", " ."),
                         }),
                         CaseName);

}  // namespace
}  // namespace kestrove::e2e
