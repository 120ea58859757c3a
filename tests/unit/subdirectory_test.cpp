// Opening a subdirectory relative to an open directory: only the directory the enumeration saw is
// opened; a link, a file or another directory in its place is not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/testing.h"
#include "test_util.h"

namespace kestrove {
namespace {

using platform::DirectoryScan;
using platform::NativeString;
using testing::N;
namespace pt = platform::testing;

class SubdirectoryTest : public testing::ScratchDir {
 protected:
  // Opens the scratch directory and returns the entry `name` as its enumeration gives it.
  std::unique_ptr<DirectoryScan> OpenWithEntry(const NativeString& name, platform::DirEntry* out) {
    int error = -1;
    auto scan = DirectoryScan::Open(dir_, &error);
    EXPECT_TRUE(scan) << error;
    if (!scan) return nullptr;
    platform::DirEntry entry;
    while (scan->Next([](platform::NativeStringView) { return true; }, &entry)) {
      if (entry.Name == name) *out = entry;
    }
    return scan;
  }
};

TEST_F(SubdirectoryTest, EnumerationTellsDirectoriesFromLinksAndDots) {
  ASSERT_TRUE(pt::MakeDirectory(dir_ + N("sub")));
  MakeFile("file.log", 1);
  int error = -1;
  auto scan = DirectoryScan::Open(dir_, &error);
  ASSERT_TRUE(scan);
  platform::DirEntry entry;
  int directories = 0;
  while (scan->Next([](platform::NativeStringView) { return true; }, &entry)) {
    EXPECT_EQ(entry.Directory, entry.Name == N("sub")) << platform::FromNative(entry.Name);
    if (entry.Directory) ++directories;
  }
  EXPECT_EQ(directories, 1);
}

TEST_F(SubdirectoryTest, OpensTheDirectoryTheEnumerationSaw) {
  ASSERT_TRUE(pt::MakeDirectory(dir_ + N("sub")));
  MakeFile("sub/inner.log", 1);
  platform::DirEntry sub;
  auto scan = OpenWithEntry(N("sub"), &sub);
  ASSERT_TRUE(sub.Directory);
  int error = -1;
  auto opened = scan->OpenSubdirectory(sub.Name.c_str(), sub.Identity, &error);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(error, 0);
  platform::DirEntry entry;
  bool found = false;
  while (opened->Next([](platform::NativeStringView) { return true; }, &entry)) {
    if (entry.Name == N("inner.log")) found = true;
  }
  EXPECT_TRUE(found);
}

// What stands at the name when the walk opens it, after the enumeration saw a directory there.
TEST_F(SubdirectoryTest, SomethingElseInItsPlaceIsNotOpened) {
  ASSERT_TRUE(pt::MakeDirectory(dir_ + N("sub")));
  ASSERT_TRUE(pt::MakeDirectory(dir_ + N("other")));
  MakeFile("other/victim.log", 10);
  platform::DirEntry sub;
  auto scan = OpenWithEntry(N("sub"), &sub);
  ASSERT_TRUE(sub.Directory);

  // Another directory under the name: its identity differs.
  ASSERT_TRUE(pt::RemoveTree(dir_ + N("sub")));
  ASSERT_TRUE(pt::RenameFile(dir_ + N("other"), dir_ + N("sub")));
  int error = -1;
  EXPECT_FALSE(scan->OpenSubdirectory(sub.Name.c_str(), sub.Identity, &error));
  EXPECT_EQ(error, DirectoryScan::kEntryGone);

  // Gone altogether.
  ASSERT_TRUE(pt::RemoveTree(dir_ + N("sub")));
  EXPECT_FALSE(scan->OpenSubdirectory(sub.Name.c_str(), sub.Identity, &error));
  EXPECT_EQ(error, DirectoryScan::kEntryGone);

  // A file: not a directory.
  MakeFile("sub", 1);
  EXPECT_FALSE(scan->OpenSubdirectory(sub.Name.c_str(), sub.Identity, &error));
  EXPECT_NE(error, 0);
}

// A link to the very directory the enumeration saw is still a link: never followed.
TEST_F(SubdirectoryTest, LinkToTheSameDirectoryIsNotFollowed) {
  if (platform::kWindowsPaths) GTEST_SKIP() << "Wine cannot make links; see the end-to-end tests";
  ASSERT_TRUE(pt::MakeDirectory(dir_ + N("sub")));
  platform::DirEntry sub;
  auto scan = OpenWithEntry(N("sub"), &sub);
  ASSERT_TRUE(pt::RenameFile(dir_ + N("sub"), dir_ + N("moved")));
  ASSERT_TRUE(pt::MakeSymlink(dir_ + N("moved"), dir_ + N("sub")));
  int error = -1;
  EXPECT_FALSE(scan->OpenSubdirectory(sub.Name.c_str(), sub.Identity, &error));
  EXPECT_TRUE(error == 20 || error == 40) << error;  // ENOTDIR or ELOOP
}

}  // namespace
}  // namespace kestrove
