// What a POSIX directory holds besides regular files: FIFOs, sockets and symbolic links that a
// pattern matches, file times beyond the file-time range, and names that are not UTF-8. Only
// regular files and links are listed; a link is removed itself, never its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "support/message_format.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::Lines;
using testing::MemoryLogger;
using testing::N;
namespace pt = platform::testing;

class PosixEntriesTest : public testing::ScratchDir {};

TEST_F(PosixEntriesTest, OnlyRegularFilesAndLinksAreListed) {
  MakeFile("target.dat", 1);
  ASSERT_TRUE(pt::MakeFifo(dir_ + N("pipe.log")));
  ASSERT_TRUE(pt::MakeSocket(dir_ + N("daemon.log")));
  ASSERT_TRUE(pt::MakeSymlink(dir_ + N("target.dat"), dir_ + N("link.log")));
  MakeFile("old.log", 10);
  MemoryLogger log(3);
  log.TimeStampFormat.clear();
  TCleanupSettings settings;
  settings.WorkDir = platform::FromNative(dir_);
  settings.Patterns = {"*.log"};
  EXPECT_EQ(RunCleanup(settings, log), 0);

  std::vector<std::string> added;
  for (const std::string& line : Lines(log.Output)) {
    if (line.rfind("added file ", 0) == 0)
      added.push_back(line.substr(11, line.find(' ', 11) - 11));
  }
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{"link.log", "old.log"})) << log.Output;
  for (const char* name : {"pipe.log", "daemon.log"}) {
    EXPECT_NE(log.Output.find(std::string("found file object ") + name), std::string::npos);
    EXPECT_TRUE(pt::PathExists(dir_ + N(name))) << name;
  }
  EXPECT_FALSE(pt::PathExists(dir_ + N("link.log"))) << "the link itself goes";
  EXPECT_TRUE(Exists("target.dat")) << "its target stays";
  EXPECT_FALSE(Exists("old.log"));
}

// A time past the last file time (the year 60056 on tmpfs) is in the future: its age is negative
// and the file is kept, never wrapped round into a great age.
TEST_F(PosixEntriesTest, TimeBeyondTheFileTimeRangeStaysInTheFuture) {
  // Many file systems clamp such times; tmpfs keeps them.
  NativeString dir = dir_;
  MakeFile("future.log", 0);
  if (!pt::SetLastWriteTimeBeyondFileTimes(dir + N("future.log"))) {
    dir = pt::MakeScratchDirectory(N("/dev/shm"));
    if (dir.empty() || !pt::WriteTextFile(dir + N("future.log"), "x") ||
        !pt::SetLastWriteTimeBeyondFileTimes(dir + N("future.log"))) {
      if (!dir.empty()) pt::RemoveTree(dir);
      GTEST_SKIP() << "no file system here keeps a time past the year 30828";
    }
  }
  MemoryLogger log(2);
  log.TimeStampFormat.clear();
  TCleanupSettings settings;
  settings.WorkDir = platform::FromNative(dir);
  settings.Patterns = {"*.log"};
  EXPECT_EQ(RunCleanup(settings, log), 0);
  const std::vector<std::string> lines = Lines(log.Output);
  ASSERT_EQ(lines.size(), 2u) << log.Output;
  EXPECT_EQ(lines[0].rfind("skipped (age -", 0), 0u) << lines[0];
  EXPECT_TRUE(pt::PathExists(dir + N("future.log")));
  if (dir != dir_) pt::RemoveTree(dir);
}

// A link to a file outside the directory goes by the link's own time, and only the link goes.
TEST_F(PosixEntriesTest, SymbolicLinkIsDeletedItselfNeverItsTarget) {
  const NativeString outside = pt::MakeScratchDirectory();
  ASSERT_FALSE(outside.empty());
  const NativeString target = outside + N("target.log");
  ASSERT_TRUE(pt::WriteTextFile(target, "keep me"));
  ASSERT_TRUE(pt::MakeSymlink(target, dir_ + N("link.log")));
  ASSERT_TRUE(
      pt::SetLastWriteTime(dir_ + N("link.log"), pt::FileTimeNow() - 40 * pt::kTicksPerDay));
  MemoryLogger log(1);
  log.TimeStampFormat.clear();
  TCleanupSettings settings;
  settings.WorkDir = platform::FromNative(dir_);
  settings.Patterns = {"*.log"};
  settings.AgeMin = 30;
  EXPECT_EQ(RunCleanup(settings, log), 0);
  EXPECT_EQ(Lines(log.Output),
            std::vector<std::string>{"deleting (age=40.00): " + settings.WorkDir + "link.log"})
      << "the link's own time counts";
  EXPECT_FALSE(pt::PathExists(dir_ + N("link.log")));
  EXPECT_EQ(pt::ReadTextFile(target), "keep me");
  pt::RemoveTree(outside);
}

// POSIX names are bytes: each byte that is not part of well-formed UTF-8 is one '?', so that a
// raw 0x85 (NEL in Latin-1) or 0x9B (CSI) cannot reach a reader that decodes it.
TEST(FormatMessage, BytesOutsideUtf8ShowAsQuestionMarks) {
  const platform::NativeString name = platform::ToNative(
      "a\x85"
      "b\x9b"
      "c\xff\xfe"
      "d\xc3"
      "e\xed\xa0\x80.log\xc3\xa9");
  EXPECT_EQ(FormatMessage("%s", '.', DiskName{name}), "a?b?c??d?e???.log\xc3\xa9");
}

}  // namespace
}  // namespace kestrove
