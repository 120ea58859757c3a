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
TEST_F(WindowsPathTest, TrailingBlankOrDotIsNeverASilentRunOnNothing) {
  struct Row {
    std::string suffix;
    bool cleaned;
  };
  for (const Row& row :
       {Row{" ", false}, Row{".", true}, Row{"\\ ", false}, Row{"...", false}, Row{" .", false}}) {
    SCOPED_TRACE("[logs" + row.suffix + "]");
    MakeAgedFile("logs/old.log", 10);
    const pt::ProcessResult result = Run({"-t=", "-a=1", "-p=*.log", "-D={dir}logs" + row.suffix});
    if (row.cleaned) {
      ExpectLines(result.Output, {"deleting (age=10.00): {dir}logs" + row.suffix + "\\old.log"});
      EXPECT_EQ(0, result.ExitCode);
    } else {
      ExpectLines(result.Output,
                  {"Error: file object \"{dir}logs" + row.suffix + "\" does not exist"});
      EXPECT_EQ(1, result.ExitCode);
    }
    EXPECT_EQ(!row.cleaned, pt::PathExists(PathOf("logs/old.log")));
  }
}

}  // namespace
}  // namespace kestrove::e2e
