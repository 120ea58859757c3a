// Faults between the scan and the deletions: a listed file that is gone, or whose name names
// another file when its turn comes, is reported as failed, nothing else is touched, and the run
// goes on with the other files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::N;
namespace pt = platform::testing;

class CleanupFaultTest : public testing::ScratchDir {};

// Whatever the name holds when its turn comes, only the file the scan found may go: a name that
// now names something else is reported as failed with error 2 (the scanned file is gone), and the
// new holder of the name stays.
TEST_F(CleanupFaultTest, ListedFileChangedBeforeItsDeletion) {
  struct Case {
    const char* name;
    // Changes b.log after the scan; returns false when the change could not be made.
    bool (*change)(const NativeString& dir);
    bool bLeft;
  };
  const Case cases[] = {
      {"vanished", [](const NativeString& d) { return pt::RemoveFile(d + N("b.log")) == 0; },
       false},
      {"replaced by a directory",
       [](const NativeString& d) {
         return pt::RemoveFile(d + N("b.log")) == 0 && pt::MakeDirectory(d + N("b.log"));
       },
       true},
      // A log rotated at that moment: a fresh file under the old name.
      {"replaced by a new file",
       [](const NativeString& d) {
         return pt::RemoveFile(d + N("b.log")) == 0 && pt::WriteTextFile(d + N("b.log"), "new");
       },
       true},
      // Another file renamed onto the name, keeping its old time: only the identity tells.
      {"replaced by an old file of another name",
       [](const NativeString& d) {
         return pt::RemoveFile(d + N("b.log")) == 0 &&
                pt::WriteTextFile(d + N("old.txt"), "other") &&
                pt::SetLastWriteTime(d + N("old.txt"), pt::FileTimeNow() - 9 * pt::kTicksPerDay) &&
                pt::RenameFile(d + N("old.txt"), d + N("b.log"));
       },
       true},
      {"written to since the scan",
       [](const NativeString& d) {
         return pt::SetLastWriteTime(d + N("b.log"), pt::FileTimeNow());
       },
       true},
  };
  testing::CleanupFixture run(1, dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("a.log", 10);
    MakeFile("b.log", 9);
    MakeFile("c.log", 8);
    MakeFile("new.log", 1);
    run.Reset();
    run.Settings.Age.Count = 2;
    bool changed = false;
    EXPECT_EQ(run.Run([&] { changed = c.change(dir_); }), 5);
    ASSERT_TRUE(changed);
    const std::string d = run.Settings.WorkDir;
    EXPECT_EQ(run.OutputLines(),
              (std::vector<std::string>{"deleting (age=10.00): " + d + "a.log",
                                        "deleting (age=9.00): " + d + "b.log - failed with error 2",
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
