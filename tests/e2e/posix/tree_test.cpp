// What a POSIX tree holds that the walk must not enter: symbolic links to directories, tmpfs and
// bind mounts, and a subdirectory the user may not read. Nothing outside the tree is touched, and
// a subdirectory that cannot be read is an error (exit code 5) while the rest is still cleaned.
#include <filesystem>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

NativeString In(const NativeString& dir, const std::string& name) {
  return dir + platform::ToNative(name);
}

// "d/" repeated `levels` times.
std::string Levels(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += "d/";
  return path;
}

class PosixTreeTest : public E2eCaseTest {};

TEST_P(PosixTreeTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, PosixTreeTest,
    Rows({
        // A link to a directory outside the tree, and one inside it, are not entered; the
        // directory it leads to inside the tree is cleaned once, under its own name.
        Case("LinksToDirectoriesAreNotEntered")
            .Args({"-t=", "-r", "-a=5", "-p=*.log", "-D={dir}t"})
            .Files({{"t/a.log", 9}, {"t/in/b.log", 9}, {"outside/victim.log", 9}})
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::MakeSymlink(In(dir, "outside"), In(dir, "t/out")));
              ASSERT_TRUE(pt::MakeSymlink(In(dir, "t/in"), In(dir, "t/again")));
            })
            .Lines({"deleting (age=9.00): {dir}t/a.log", "deleting (age=9.00): {dir}t/in/b.log"})
            .Left({"outside/victim.log"}),
        // Mounts inside the tree are another file system: not entered, one level-3 line each.
        Case("TmpfsMountIsNotEntered")
            .Args({"-t=", "-r", "-a=5", "-p=*.log", "-D={dir}t"})
            .Files({{"t/a.log", 9}})
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::MakeDirectory(In(dir, "t/mnt")));
              if (!pt::MountPrivately(NativeString(), In(dir, "t/mnt")))
                GTEST_SKIP() << "needs root and mount namespaces";
              ASSERT_TRUE(pt::WriteTextFile(In(dir, "t/mnt/victim.log"), "x"));
              ASSERT_TRUE(pt::SetLastWriteTime(In(dir, "t/mnt/victim.log"),
                                               pt::FileTimeNow() - 9 * pt::kTicksPerDay));
            })
            .After([](const NativeString& dir) {
              EXPECT_TRUE(pt::PathExists(In(dir, "t/mnt/victim.log")));
              EXPECT_TRUE(pt::UnmountPrivately(In(dir, "t/mnt")));
            })
            .Lines({"deleting (age=9.00): {dir}t/a.log"})
            .Absent({"t/a.log"}),
        // A bind mount of a directory of the same file system keeps the device: the kernel's
        // mount-root attribute tells it.
        Case("BindMountIsNotEntered")
            .Args({"-t=", "-r", "-a=5", "-p=*.log", "-D={dir}t"})
            .Files({{"t/a.log", 9}, {"outside/victim.log", 9}})
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::MakeDirectory(In(dir, "t/mnt")));
              if (!pt::MountPrivately(In(dir, "outside"), In(dir, "t/mnt")))
                GTEST_SKIP() << "needs root and mount namespaces";
            })
            .After([](const NativeString& dir) {
              EXPECT_TRUE(pt::UnmountPrivately(In(dir, "t/mnt")));
            })
            .Lines({"deleting (age=9.00): {dir}t/a.log"})
            .Left({"outside/victim.log"}),
        // Below the deepest level -r can enter: an error, not a silent stop, and the walk goes
        // on with the rest.
        Case("DeeperThan255Levels")
            .Args({"-t=", "-r", "-a=5", "-p=*.log", "-D={dir}t"})
            .Files({{"t/" + Levels(256) + "x.log", 9},
                    {"t/" + Levels(255) + "y.log", 9},
                    {"t/z.log", 9}})
            .Lines({"deleting (age=9.00): {dir}t/z.log",
                    "deleting (age=9.00): {dir}t/" + Levels(255) + "y.log",
                    "not entering directory {dir}t/" + Levels(256) + ": deeper than 255 levels"})
            .Exit(5)
            .Left({"t/" + Levels(256) + "x.log"}),
        // A subdirectory the user may not read: its line, exit code 5, and the rest of the tree
        // is cleaned all the same.
        Case("UnreadableSubdirectory")
            .Args({"-t=", "-r", "-a=5", "-p=*.log", "-D={dir}t"})
            .Files({{"t/a.log", 9}, {"t/closed/b.log", 9}, {"t/open/c.log", 9}})
            .Before([](const NativeString& dir) {
              fs::permissions(fs::path(In(dir, "t")), fs::perms::all);
              fs::permissions(fs::path(In(dir, "t/open")), fs::perms::all);
              fs::permissions(fs::path(In(dir, "t/closed")), fs::perms::owner_all);
            })
            .AsUnprivileged()
            .Lines({"deleting (age=9.00): {dir}t/a.log",
                    "reading directory {dir}t/closed/ - failed with error 13",
                    "deleting (age=9.00): {dir}t/open/c.log"})
            .Exit(5)
            .Left({"t/closed/b.log"}),
    }),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
