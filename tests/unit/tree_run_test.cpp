// The tree walk of a cleanup run (-r) on the real disk, with the run's seams: a subdirectory
// swapped for something else between its parent's scan and its opening, and the one clock
// reading of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filelist/disk_interface.h"
#include "platform/testing.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::N;
namespace pt = platform::testing;

class TreeRunTest : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_TRUE(pt::MakeDirectory(dir_ + N("t")));
    ASSERT_TRUE(pt::MakeDirectory(dir_ + N("t/sub")));
    ASSERT_TRUE(pt::MakeDirectory(dir_ + N("outside")));
    MakeFile("t/a.log", 9);
    MakeFile("t/sub/b.log", 9);
    MakeFile("outside/victim.log", 9);
  }
  bool HasLine(const testing::CleanupFixture& run, const std::string& line) const {
    const std::vector<std::string> lines = run.OutputLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// The walk opens a subdirectory relative to its parent and checks it against what the parent's
// scan saw: a directory put in its place after the scan (a link to an outside directory on
// POSIX; another directory on both builds) is not entered, the run says so and ends with exit
// code 5, and nothing outside is touched.
TEST_F(TreeRunTest, SubdirectorySwappedDuringTheWalkIsNotEntered) {
  for (const bool asLink : {false, true}) {
    if (asLink && platform::kWindowsPaths) continue;  // Wine cannot make links
    SCOPED_TRACE(asLink ? "link" : "directory");
    testing::CleanupFixture run(1, dir_ + N("t"));
    run.Settings.Recurse = true;
    run.Settings.AgeMin = 5;
    int scans = 0;
    const int exitCode = run.Run([&] {
      if (scans++ != 0) return;
      ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub"), dir_ + N("t/sub.old")));
      if (asLink) {
        ASSERT_TRUE(pt::MakeSymlink(dir_ + N("outside"), dir_ + N("t/sub")));
      } else {
        ASSERT_TRUE(pt::RenameFile(dir_ + N("outside"), dir_ + N("t/sub")));
      }
    });
    EXPECT_EQ(exitCode, 5) << run.Log.Output;
    EXPECT_EQ(scans, 1) << "the swapped directory was scanned";
    const std::string sub = platform::FromNative(dir_ + N("t")) + platform::kPathSeparator + "sub" +
                            platform::kPathSeparator;
    const std::string error = asLink ? "20" : "2";
    EXPECT_TRUE(HasLine(run, "reading directory " + sub + " - failed with error " + error) ||
                HasLine(run, "reading directory " + sub + " - failed with error 40"))
        << run.Log.Output;
    EXPECT_FALSE(Exists("t/a.log"));
    EXPECT_TRUE(Exists("t/sub.old/b.log"));
    EXPECT_TRUE(asLink ? Exists("outside/victim.log") : Exists("t/sub/victim.log"));
    // Back as it was for the next row.
    if (asLink) {
      ASSERT_EQ(pt::RemoveFile(dir_ + N("t/sub")), 0);
    } else {
      ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub"), dir_ + N("outside")));
    }
    ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub.old"), dir_ + N("t/sub")));
    MakeFile("t/a.log", 9);
  }
}

// Tree scope closes each directory after its scan and reopens it from the working directory for
// its removals, with the same identity checks: a directory swapped in after the scans fails the
// files of the scanned one with error 2 and loses nothing of its own.
TEST_F(TreeRunTest, TreeScopeReopensOnlyTheScannedDirectory) {
  MakeFile("outside/b.log", 9);  // the name the scanned sub held
  testing::CleanupFixture run(1, dir_ + N("t"));
  run.Settings.Recurse = true;
  run.Settings.TreeScope = true;
  run.Settings.AgeMin = 5;
  const int exitCode = run.Run([&] {
    ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub"), dir_ + N("t/sub.old")));
    ASSERT_TRUE(pt::RenameFile(dir_ + N("outside"), dir_ + N("t/sub")));
  });
  EXPECT_EQ(exitCode, 5) << run.Log.Output;
  const std::string sub = platform::FromNative(dir_ + N("t")) + platform::kPathSeparator + "sub" +
                          platform::kPathSeparator;
  EXPECT_TRUE(HasLine(run, "deleting (age=9.00): " + sub + "b.log - failed with error 2"))
      << run.Log.Output;
  EXPECT_FALSE(Exists("t/a.log"));
  EXPECT_TRUE(Exists("t/sub/b.log"));
  EXPECT_TRUE(Exists("t/sub/victim.log"));
  EXPECT_TRUE(Exists("t/sub.old/b.log"));
}

// A directory the run emptied but something was written into meanwhile stays, with its skip
// line, and is no error; the file written stays too.
TEST_F(TreeRunTest, DirectoryWrittenIntoMeanwhileStays) {
  testing::CleanupFixture run(2, dir_ + N("t"));
  run.Settings.Recurse = true;
  run.Settings.TreeScope = true;
  run.Settings.RemoveEmptyDirs = true;
  run.Settings.AgeMin = 5;
  const int exitCode = run.Run([&] { MakeFile("t/sub/new.txt", 0); });
  EXPECT_EQ(exitCode, 0) << run.Log.Output;
  const std::string sub = platform::FromNative(dir_ + N("t")) + platform::kPathSeparator + "sub" +
                          platform::kPathSeparator;
  EXPECT_TRUE(HasLine(run, "skipped directory (not empty): " + sub)) << run.Log.Output;
  EXPECT_TRUE(HasLine(run,
                      "summary: 2 of 2 file(s) deleted, 0 failed, 2 B freed, 0 directories "
                      "removed"))
      << run.Log.Output;
  EXPECT_FALSE(Exists("t/sub/b.log"));
  EXPECT_TRUE(Exists("t/sub/new.txt"));
}

// A clock that counts how often it is read.
class CountingClock final : public TClock {
 public:
  platform::ClockReading Now() const override {
    ++Reads;
    return {pt::FileTimeNow(), 0};
  }
  mutable int Reads = 0;
};

// Every directory's ages are measured from one instant, read once before the first scan.
TEST_F(TreeRunTest, OneClockReadingForTheWholeTree) {
  testing::CleanupFixture run(1, dir_ + N("t"));
  run.Settings.Recurse = true;
  run.Settings.Fake = true;
  CountingClock clock;
  EXPECT_EQ(run.Run({}, &clock), 0) << run.Log.Output;
  EXPECT_EQ(clock.Reads, 1);
  EXPECT_EQ(run.OutputLines().size(), 2u) << run.Log.Output;
}

}  // namespace
}  // namespace kestrove
