// What a POSIX directory holds besides regular files: FIFOs, sockets and symbolic links that a
// pattern matches, file times beyond the file-time range, and names that are not UTF-8. Only
// regular files and links are listed; a link is removed itself, never its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "support/message_format.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::N;
namespace pt = platform::testing;

class PosixEntriesTest : public testing::ScratchDir {};

TEST_F(PosixEntriesTest, OnlyRegularFilesAndLinksAreListed) {
  MakeFile("target.dat", 1);
  ASSERT_TRUE(pt::MakeFifo(dir_ + N("pipe.log")));
  ASSERT_TRUE(pt::MakeSocket(dir_ + N("daemon.log")));
  ASSERT_TRUE(pt::MakeSymlink(dir_ + N("target.dat"), dir_ + N("link.log")));
  MakeFile("old.log", 10);
  testing::CleanupFixture run(3, dir_);
  EXPECT_EQ(run.Run(), 0);

  std::vector<std::string> added;
  for (const std::string& line : run.OutputLines()) {
    if (line.rfind("added file ", 0) == 0)
      added.push_back(line.substr(11, line.find(' ', 11) - 11));
  }
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{"link.log", "old.log"})) << run.Log.Output;
  for (const char* name : {"pipe.log", "daemon.log"}) {
    EXPECT_NE(run.Log.Output.find(std::string("found file object ") + name), std::string::npos);
    EXPECT_TRUE(pt::PathExists(dir_ + N(name))) << name;
  }
  EXPECT_FALSE(pt::PathExists(dir_ + N("link.log"))) << "the link itself goes";
  EXPECT_TRUE(Exists("target.dat")) << "its target stays";
  EXPECT_FALSE(Exists("old.log"));
}

// Times past the last file time are in the future: the age is negative and the file is kept,
// never wrapped round into a great age. INT64_MAX seconds is where a signed sum would overflow.
TEST_F(PosixEntriesTest, TimeBeyondTheFileTimeRangeStaysInTheFuture) {
  constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
  // Many file systems clamp such times; tmpfs keeps them.
  const NativeString dir = pt::MakeScratchDirectory(N("/dev/shm"));
  if (dir.empty()) GTEST_SKIP() << "no tmpfs at /dev/shm to keep far-future times";
  struct Case {
    const char* name;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {"LastWholeSecond", 1833029933770},  // just below the saturation point
      {"Year60056", 1833029933771},        // just above it
      {"SumAtInt64Max", kInt64Max - 11644473600},
      {"Int64Max", kInt64Max},
  };
  int tried = 0;
  testing::CleanupFixture run(2, dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NativeString path = dir + N(c.name) + N(".log");
    ASSERT_TRUE(pt::WriteTextFile(path, "x"));
    if (!pt::SetLastWriteTimeSeconds(path, c.seconds)) {
      pt::RemoveFile(path);
      continue;
    }
    ++tried;
    run.Reset();
    EXPECT_EQ(run.Run(), 0);
    const std::vector<std::string> lines = run.OutputLines();
    ASSERT_EQ(lines.size(), 3u) << run.Log.Output;
    EXPECT_EQ(lines[0].rfind("skipped (age -", 0), 0u) << lines[0];
    EXPECT_TRUE(pt::PathExists(path));
    pt::RemoveFile(path);
  }
  pt::RemoveTree(dir);
  if (tried == 0) GTEST_SKIP() << "the tmpfs here keeps no time past the year 30828";
}

// A symbolic link to a directory is not listed (removing /lib would cut off a tree), whether the
// link is relative or absolute; a link to a file and a dangling link are listed and removed
// themselves.
TEST_F(PosixEntriesTest, SymbolicLinksToDirectoriesAreNotListed) {
  ASSERT_TRUE(pt::MakeDirectory(dir_ + N("usr")));
  ASSERT_TRUE(pt::WriteTextFile(dir_ + N("usr/libc.so"), "keep me"));
  MakeFile("target.dat", 1);
  ASSERT_TRUE(pt::MakeSymlink(N("usr"), dir_ + N("lib")));
  ASSERT_TRUE(pt::MakeSymlink(dir_ + N("usr"), dir_ + N("lib64")));
  ASSERT_TRUE(pt::MakeSymlink(N("lib"), dir_ + N("lib32")));  // a link to a link to a directory
  ASSERT_TRUE(pt::MakeSymlink(N("target.dat"), dir_ + N("libfile")));
  ASSERT_TRUE(pt::MakeSymlink(N("missing"), dir_ + N("libdangling")));
  const platform::FileTime old = pt::FileTimeNow() - 10 * pt::kTicksPerDay;
  for (const char* link : {"lib", "lib64", "lib32", "libfile", "libdangling"})
    ASSERT_TRUE(pt::SetLastWriteTime(dir_ + N(link), old)) << link;
  testing::CleanupFixture run(1, dir_, {"l*"});
  run.Settings.Age.Count = 1;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.OutputLines(), (std::vector<std::string>{
                                   "deleting (age=10.00): " + run.Settings.WorkDir + "libdangling",
                                   "deleting (age=10.00): " + run.Settings.WorkDir + "libfile"}));
  for (const char* kept : {"lib", "lib64", "lib32", "usr/libc.so", "target.dat"})
    EXPECT_TRUE(pt::PathExists(dir_ + N(kept))) << kept;
  for (const char* gone : {"libfile", "libdangling"})
    EXPECT_FALSE(pt::PathExists(dir_ + N(gone))) << gone;
}

// A link listed as leading to a file may lead to a directory by the time of its removal: its
// target replaced by a directory, or by a link to one. The link itself is unchanged (identity and
// time), so only a look through it at that moment tells; it stays, the run fails with error 21
// (EISDIR) and exit code 5, and a link that still leads to a file goes.
TEST_F(PosixEntriesTest, LinkThatLeadsToADirectoryAtItsRemovalStays) {
  struct Case {
    const char* name;
    // Changes where lib.log leads (through the target `target`) after the scan.
    bool (*change)(const NativeString& dir);
  };
  const Case cases[] = {
      {"TargetReplacedByADirectory",
       [](const NativeString& d) {
         return pt::RemoveFile(d + N("target")) == 0 && pt::MakeDirectory(d + N("target")) &&
                pt::WriteTextFile(d + N("target/keep.so"), "keep me");
       }},
      {"TargetReplacedByALinkToADirectory",
       [](const NativeString& d) {
         return pt::RemoveFile(d + N("target")) == 0 && pt::MakeDirectory(d + N("usr")) &&
                pt::WriteTextFile(d + N("usr/keep.so"), "keep me") &&
                pt::MakeSymlink(N("usr"), d + N("target"));
       }},
  };
  testing::CleanupFixture run(1, dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pt::WriteTextFile(dir_ + N("target"), "file"));
    ASSERT_TRUE(pt::MakeSymlink(N("target"), dir_ + N("lib.log")));
    ASSERT_TRUE(
        pt::SetLastWriteTime(dir_ + N("lib.log"), pt::FileTimeNow() - 10 * pt::kTicksPerDay));
    MakeFile("other.log", 9);
    run.Reset();
    run.Settings.Age.Count = 1;
    bool changed = false;
    EXPECT_EQ(run.Run([&] { changed = c.change(dir_); }), 5);
    ASSERT_TRUE(changed);
    const std::string d = run.Settings.WorkDir;
    EXPECT_EQ(
        run.OutputLines(),
        (std::vector<std::string>{"deleting (age=10.00): " + d + "lib.log - failed with error 21",
                                  "deleting (age=9.00): " + d + "other.log"}));
    EXPECT_TRUE(pt::PathExists(dir_ + N("lib.log"))) << "the link stays";
    EXPECT_FALSE(Exists("other.log"));
    pt::RemoveTree(dir_);
    ASSERT_TRUE(pt::MakeDirectory(dir_));
  }
}

// Hard links on disk: when the second name of a file is swapped for another file between the
// scan and the removals (a rename onto it), the first name goes, the swapped one fails with
// error 2 and exit code 5, and the other file stays. Gone is not changed.
TEST_F(PosixEntriesTest, SwappedSecondNameOfAHardLinkedFileFails) {
  MakeFile("a.log", 10);
  ASSERT_TRUE(pt::MakeHardLink(dir_ + N("a.log"), dir_ + N("b.log")));
  MakeFile("young.log", 0.5);
  testing::CleanupFixture run(1, dir_);
  run.Settings.Age.Count = 1;
  bool swapped = false;
  const auto swap = [&] {
    swapped =
        pt::WriteTextFile(dir_ + N("other.txt"), "other") &&
        pt::SetLastWriteTime(dir_ + N("other.txt"), pt::FileTimeNow() - 10 * pt::kTicksPerDay) &&
        pt::RenameFile(dir_ + N("other.txt"), dir_ + N("b.log"));
  };
  EXPECT_EQ(run.Run(swap), 5);
  ASSERT_TRUE(swapped);
  const std::string d = run.Settings.WorkDir;
  EXPECT_EQ(run.OutputLines(), (std::vector<std::string>{
                                   "deleting (age=10.00): " + d + "a.log",
                                   "deleting (age=10.00): " + d + "b.log - failed with error 2"}));
  EXPECT_FALSE(Exists("a.log"));
  EXPECT_EQ(pt::ReadTextFile(dir_ + N("b.log")), "other");
  EXPECT_TRUE(Exists("young.log"));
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
  testing::CleanupFixture run(1, dir_);
  run.Settings.Age.Count = 30;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.OutputLines(),
            std::vector<std::string>{"deleting (age=40.00): " + run.Settings.WorkDir + "link.log"})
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
