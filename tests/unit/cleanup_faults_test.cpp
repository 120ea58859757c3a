// Faults between the scan and the deletions: a listed file that is gone or is no longer a file
// when its turn comes is reported with the system's error number, nothing else is touched, and
// the run goes on with the other files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::Lines;
using testing::MemoryLogger;
using testing::N;
namespace pt = platform::testing;

class CleanupFaultTest : public testing::ScratchDir {};

TEST_F(CleanupFaultTest, ListedFileChangedBeforeItsDeletion) {
  struct Case {
    const char* name;
    // Changes b.log after the scan; returns false when the change could not be made.
    bool (*change)(const NativeString& path);
    int posixError;
    int windowsError;
    bool bLeft;
  };
  const Case cases[] = {
      {"vanished", [](const NativeString& p) { return platform::RemoveFile(p) == 0; }, 2, 2, false},
      // A directory that took the name is never removed.
      {"replaced by a directory",
       [](const NativeString& p) { return platform::RemoveFile(p) == 0 && pt::MakeDirectory(p); },
       21, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("a.log", 10);
    MakeFile("b.log", 9);
    MakeFile("c.log", 8);
    MakeFile("new.log", 1);
    MemoryLogger log(1);
    log.TimeStampFormat.clear();
    TCleanupSettings settings;
    settings.WorkDir = platform::FromNative(dir_);
    settings.Patterns = {"*.log"};
    settings.AgeMin = 2;
    bool changed = false;
    EXPECT_EQ(RunCleanup(settings, log, [&] { changed = c.change(dir_ + N("b.log")); }), 5);
    ASSERT_TRUE(changed);
    const std::string d = settings.WorkDir;
    const int error = platform::kWindowsPaths ? c.windowsError : c.posixError;
    EXPECT_EQ(Lines(log.Output),
              (std::vector<std::string>{"deleting (age=10.00): " + d + "a.log",
                                        "deleting (age=9.00): " + d + "b.log - failed with error " +
                                            std::to_string(error),
                                        "deleting (age=8.00): " + d + "c.log"}));
    EXPECT_FALSE(Exists("a.log"));
    EXPECT_EQ(Exists("b.log"), c.bLeft);
    EXPECT_FALSE(Exists("c.log"));
    EXPECT_TRUE(Exists("new.log"));
    pt::RemoveTree(dir_);
    ASSERT_TRUE(pt::MakeDirectory(dir_));
  }
}

}  // namespace
}  // namespace kestrove
