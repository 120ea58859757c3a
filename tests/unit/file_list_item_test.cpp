#include "filelist/file_list_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/testing.h"
#include "support/datetime.h"
#include "support/paths.h"
#include "test_util.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::Lines;
using testing::N;
namespace pt = platform::testing;

class TestOwner : public TFileItemOwner {
 public:
  const platform::ClockReading& GetReference() const override { return reference; }
  TLogger& GetLogger() const override { return log; }
  platform::ClockReading reference = platform::ReadClock();
  mutable testing::QuietLogger log{255};
};

class FileListItemTest : public testing::ScratchDir {
 protected:
  // Scans `dir` for `name` and returns its item, owned by owner_.
  std::unique_ptr<TFileListItem> Find(const NativeString& name, const NativeString& dir) {
    auto scanned = std::make_shared<TScannedDirectory>();
    scanned->Path = dir;
    int error = 0;
    scanned->Handle = platform::DirectoryScan::Open(dir, &error);
    if (!scanned->Handle) return nullptr;
    platform::DirEntry entry;
    if (!scanned->Handle->Next([&](platform::NativeStringView n) { return n == name; }, &entry))
      return nullptr;
    auto item = std::make_unique<TFileListItem>(scanned, entry);
    item->List = &owner_;
    return item;
  }
  std::unique_ptr<TFileListItem> Find(const std::string& name) { return Find(N(name), dir_); }

  TestOwner owner_;
};

// A scanned directory with the path `path`, not opened.
std::shared_ptr<TScannedDirectory> Directory(const NativeString& path) {
  auto directory = std::make_shared<TScannedDirectory>();
  directory->Path = path;
  return directory;
}

// One listed file's deletion: its age from the scan, what DeleteOnDisk returns, its line and the
// disk. A fake deletion reports and keeps the file, a real one removes it, a file gone since the
// scan fails with error 2 (reported even at level 0), and a file from the future has a negative
// age.
TEST_F(FileListItemTest, DeletionReportsAndActsOnTheDisk) {
  struct Case {
    const char* name;
    double ageDays;
    bool fake;
    bool vanished;
    std::uint8_t verbose;
    bool deleted;  // what DeleteOnDisk returns
    bool left;
    // The line is `before` + the directory + "a.log" + `after`.
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"Fake", 10, true, false, 255, true, true, "faked deleting (age=10.00): ", ""},
      {"Real", 2.5, false, false, 255, true, false, "deleting (age=2.50): ", ""},
      {"Vanished", 1, false, true, 0, false, false,
       "deleting (age=1.00): ", " - failed with error 2"},
      {"Future", -1.5, true, false, 255, true, true, "faked deleting (age=-1.50): ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("a.log", c.ageDays);
    auto item = Find("a.log");
    ASSERT_TRUE(item);
    EXPECT_NEAR(item->Age(ftLastWrite), c.ageDays, 0.01);
    if (c.vanished) {
      ASSERT_EQ(pt::RemoveFile(dir_ + N("a.log")), 0);
    }
    owner_.log.Verbose = c.verbose;
    owner_.log.Output.clear();
    EXPECT_EQ(item->DeleteOnDisk(c.fake), c.deleted);
    EXPECT_EQ(Exists("a.log"), c.left);
    EXPECT_EQ(Lines(owner_.log.Output),
              std::vector<std::string>{c.before + platform::FromNative(dir_) + "a.log" + c.after});
    if (c.left) pt::RemoveFile(dir_ + N("a.log"));
  }
}

TEST_F(FileListItemTest, NameOutsideTheEightBitCodePageIsDeletedExactly) {
  // Windows: characters no ANSI code page of the tests holds; POSIX: bytes that are not UTF-8.
  NativeString name;
  if constexpr (platform::kWindowsPaths) {
    for (int unit : {0x0436, 0x2603, int('.'), int('l'), int('o'), int('g')})
      name += static_cast<platform::NativeChar>(unit);
  } else {
    name = N("\xff\xfe.log");
  }
  const NativeString sibling = N("x.log");
  MakeFile(name, 3);
  MakeFile(sibling, 3);
  auto item = Find(name, dir_);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->DeleteOnDisk(false));
  EXPECT_FALSE(platform::testing::PathExists(dir_ + name));
  EXPECT_TRUE(platform::testing::PathExists(dir_ + sibling));
}

TEST_F(FileListItemTest, LongPathsAreDeletedThroughTheirLongForm) {
  NativeString deep = dir_;
  for (char c : {'a', 'b'}) {
    deep += N(std::string(100, c)) + NativeString(1, platform::kPathSeparator);
    ASSERT_TRUE(platform::testing::MakeDirectory(LongPathForm<platform::NativeChar>(deep)));
  }
  const NativeString name = N(std::string(60, 'f') + ".log");
  ASSERT_GE((deep + name).size(), 260u);
  ASSERT_TRUE(
      platform::testing::WriteTextFile(LongPathForm<platform::NativeChar>(deep + name), "x"));
  auto item = Find(name, deep);
  ASSERT_TRUE(item);
  if constexpr (platform::kWindowsPaths) {
    EXPECT_EQ(item->FullPath(), N("\\\\?\\") + deep + name);
  } else {
    EXPECT_EQ(item->FullPath(), deep + name);
  }
  EXPECT_TRUE(item->DeleteOnDisk(false)) << owner_.log.Output;
  EXPECT_FALSE(platform::testing::PathExists(LongPathForm<platform::NativeChar>(deep + name)));
}

// File times past what the calendar conversions hold stay in the far future: a negative age, so
// the file is kept, never a wrap round into a great age.
TEST_F(FileListItemTest, TimesBeyondTheCalendarSaturateInTheFuture) {
  for (const platform::FileTime time :
       {platform::FileTime{0x7fff35f4f06c8000}, platform::FileTime{0x8000000000000000},
        platform::FileTime{0xffffffffffffffff}}) {
    SCOPED_TRACE(time);
    platform::DirEntry entry;
    entry.Name = N("future.log");
    entry.LastWriteTime = time;
    TFileListItem item(Directory(N("d/")), entry);
    item.List = &owner_;
    EXPECT_LT(item.Age(ftLastWrite), -10000.0 * 365);
    EXPECT_GE(platform::FileTimeToLocal(time).Year, 30827);
  }
}

TEST(FileListItem, ComparisonOrdersByTimeThenByOrdinalName) {
  const auto one = Directory(N("d1/"));
  const auto two = Directory(N("d2/"));
  auto entry = [](const char* name, platform::FileTime time) {
    platform::DirEntry e;
    e.Name = N(name);
    e.LastWriteTime = time;
    e.CreationTime = 1000 - time;  // must not matter
    return e;
  };
  const TFileListItem older(one, entry("z.log", 5));
  const TFileListItem upper(one, entry("B.log", 9));
  const TFileListItem lower(one, entry("a.log", 9));
  const TFileListItem prefix(one, entry("a.lo", 9));
  const TFileListItem same(two, entry("a.log", 9));
  EXPECT_EQ(CompareFileListItems(older, upper, ftLastWrite), -1);
  EXPECT_EQ(CompareFileListItems(upper, lower, ftLastWrite), -1) << "B.log before a.log";
  EXPECT_EQ(CompareFileListItems(lower, upper, ftLastWrite), 1);
  EXPECT_EQ(CompareFileListItems(prefix, lower, ftLastWrite), -1);
  const TFileListItem again(one, entry("a.log", 9));
  EXPECT_EQ(CompareFileListItems(lower, again, ftLastWrite), 0) << "one name of one directory";
  // Equal time and name in two directories: two files, ordered by the directories' paths.
  EXPECT_EQ(CompareFileListItems(lower, same, ftLastWrite), -1) << "d1/ before d2/";
  EXPECT_EQ(CompareFileListItems(same, lower, ftLastWrite), 1);
  EXPECT_EQ(CompareFileTimes(0xFFFFFFFF00000000ULL, 0x00000000FFFFFFFFULL), 1);
}

TEST(FileListItem, EmptyDirectoryGivesTheBareName) {
  platform::DirEntry e;
  e.Name = N("bare.log");
  TFileListItem item(Directory(NativeString()), e);
  EXPECT_EQ(item.FullPath(), N("bare.log"));
  item.Clear();
  EXPECT_EQ(item.FullPath(), NativeString());
  EXPECT_EQ(item.TimeStamp(ftLastWrite), 0u);
}

// The age test is exact to the tick and has no overflow, for negative limits and limits beyond
// every file time too.
TEST(FileTimeOlderThanTest, ExactAndWithoutOverflow) {
  constexpr platform::FileTime kDay = pt::kTicksPerDay;
  constexpr platform::FileTime kMax = UINT64_MAX;
  const platform::FileTime now = 133000000000000000ULL;
  struct Case {
    platform::FileTime reference;
    platform::FileTime time;
    std::int32_t days;
    bool older;
  };
  const Case cases[] = {
      {now, now - 3 * kDay, 3, false},
      {now, now - 3 * kDay - 1, 3, true},
      {now, now, 0, false},
      {now, now - 1, 0, true},
      {now, now + 1, 0, false},
      // Negative limits: older than -1 day is anything before one day ahead.
      {now, now + kDay - 1, -1, true},
      {now, now + kDay, -1, false},
      {kMax, kMax, -1, true},
      {now, kMax, INT32_MIN, true},
      // Limits no two file times lie apart.
      {kMax, 0, INT32_MAX, false},
      {kMax, 0, 21350398, true},
      {kMax, 0, 21350399, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.reference << " " << c.time << " " << c.days);
    EXPECT_EQ(FileTimeOlderThan(c.reference, c.time, c.days), c.older);
  }
}

}  // namespace
}  // namespace kestrove
