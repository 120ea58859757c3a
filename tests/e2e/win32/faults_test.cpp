// Faults on disk that only Windows shows: a read-only file or one held open refuses deletion, and
// host symbolic links that Wine would follow out of the directory or to a name beside them.
#include <memory>
#include <string>
#include <utility>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

// Holds the file `name` of the scratch directory open without delete sharing from the Before hook
// to the After hook of one row.
class FileHolder {
 public:
  explicit FileHolder(std::string name) : name_(std::move(name)) {}
  void Hold(const NativeString& dir) {
    held_ = std::make_unique<pt::HeldFile>(dir + platform::ToNative(name_));
    ASSERT_TRUE(held_->IsOpen());
  }
  void Release() { held_.reset(); }

 private:
  std::string name_;
  std::unique_ptr<pt::HeldFile> held_;
};

// A file that refuses deletion is reported with the Windows error code; the files before and
// after it are deleted and the run ends with exit code 5.
Case RefusedFile(const std::string& name, const std::string& error) {
  return Case(name)
      .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}locked"})
      .Files({{"locked/a.log", 10}, {"locked/b.log", 9}, {"locked/c.log", 8}})
      .Lines({"deleting (age=10.00): {dir}locked{/}a.log",
              "deleting (age=9.00): {dir}locked{/}b.log - failed with error " + error,
              "deleting (age=8.00): {dir}locked{/}c.log"})
      .Exit(5)
      .Left({"locked/b.log"});
}

Case HeldFileRow() {
  auto holder = std::make_shared<FileHolder>("locked\\b.log");
  return RefusedFile("HeldFile", "32")
      .Before([holder](const NativeString& dir) { holder->Hold(dir); })
      .After([holder](const NativeString&) { holder->Release(); });
}

class DiskFaultTest : public E2eCaseTest {};

TEST_P(DiskFaultTest, ReportsAndGoesOn) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, DiskFaultTest,
    Rows({
        // A handle without delete sharing makes the deletion fail with error 32.
        HeldFileRow(),
        // Windows refuses to delete a read-only file with error 5. (POSIX deletes read-only files
        // in a writable directory.)
        RefusedFile("ReadOnlyFile", "5")
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::SetReadOnly(dir + L"locked\\b.log", true));
            })
            .After([](const NativeString& dir) {
              ASSERT_TRUE(pt::SetReadOnly(dir + L"locked\\b.log", false));
            }),
    }),
    CaseName);

using HostLinkTest = E2eTest;

// Wine opens a symbolic link of the host as its target. Links in d lead into the siblings "d."
// and "d " (made from outside Wine by the test fixture, see scripts/wine-host-links.sh); the
// removal of each is refused with error 50 and the targets stay, while a plain file of d goes.
// (A link "x" in d to a file "x" in "d." stays out of reach: Wine 8 reports "d.\x" as "d\x".)
TEST_F(HostLinkTest, HostLinksOutOfTheDirectoryAreNotFollowed) {
  const NativeString links = pt::FromHostPath(KESTROVE_E2E_HOST_LINKS);
  const NativeString d = links + L"\\d\\";
  // Paths with "\\?\" keep the trailing dot and blank of the siblings' names.
  const NativeString victim1 = L"\\\\?\\" + links + L"\\d.\\victim1.log";
  const NativeString victim2 = L"\\\\?\\" + links + L"\\d \\victim2.log";
  if (!pt::PathExists(victim1) || !pt::PathExists(victim2))
    GTEST_SKIP() << "the host links are made by the ctest fixture wine_host_links_create";
  ASSERT_TRUE(pt::WriteTextFile(d + L"own.log", "x"));
  ASSERT_TRUE(pt::SetLastWriteTime(d + L"own.log", pt::FileTimeNow() - 10 * pt::kTicksPerDay));
  const std::string shown = platform::FromNative(d);
  const pt::ProcessResult result = Run({"-t=", "-a=1", "-p=*.log", "-D=" + shown});
  EXPECT_NE(result.Output.find("deleting (age=10.00): " + shown + "own.log\r\n"), std::string::npos)
      << result.Output;
  for (const char* link : {"a.log", "victim2.log"}) {
    EXPECT_NE(result.Output.find(shown + link + " - failed with error 50\r\n"), std::string::npos)
        << link << "\n"
        << result.Output;
  }
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_FALSE(pt::PathExists(d + L"own.log"));
  EXPECT_EQ(pt::ReadTextFile(victim1), "victim1\n");
  EXPECT_EQ(pt::ReadTextFile(victim2), "victim2\n");
}

// Host links "keep.log." and "keep.log " in the folder same lead to keep.log beside them (made
// from outside Wine by the same fixture). Wine reports either opened link as keep.log, a path
// the guard above lets through for a name with trailing dots or blanks: the guard also opens the
// shorter name, and as it is the same file, neither link removes the excluded keep.log (error
// 50). A file of its own named "other.log." still goes, and the other.log beside it stays.
TEST_F(HostLinkTest, LinksToTheNameWithoutTrailingDotsOrBlanksAreNotFollowed) {
  const NativeString same = pt::FromHostPath(KESTROVE_E2E_HOST_LINKS) + L"\\same\\";
  const NativeString keep = same + L"keep.log";
  if (!pt::PathExists(L"\\\\?\\" + same + L"keep.log."))
    GTEST_SKIP() << "the host links are made by the ctest fixture wine_host_links_create";
  // A path with "\\?\" keeps the trailing dot of the name.
  const NativeString own = L"\\\\?\\" + same + L"other.log.";
  const NativeString other = same + L"other.log";
  ASSERT_TRUE(pt::WriteTextFile(own, "own"));
  ASSERT_TRUE(pt::WriteTextFile(other, "other"));
  ASSERT_EQ(pt::ReadTextFile(own), "own") << "two files";
  for (const NativeString& path : {own, other}) {
    ASSERT_TRUE(pt::SetLastWriteTime(path, pt::FileTimeNow() - 10 * pt::kTicksPerDay));
  }
  const std::string shown = platform::FromNative(same);
  const pt::ProcessResult result =
      Run({"-t=", "-a=1", "-p=*", "-x=keep.log", "-x=other.log", "-D=" + shown});
  for (const char* link : {"keep.log.", "keep.log "}) {
    EXPECT_NE(result.Output.find(shown + link + " - failed with error 50\r\n"), std::string::npos)
        << link << "\n"
        << result.Output;
  }
  EXPECT_NE(result.Output.find("deleting (age=10.00): " + shown + "other.log.\r\n"),
            std::string::npos)
      << result.Output;
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_EQ(pt::ReadTextFile(keep), "keep\n");
  EXPECT_EQ(pt::ReadTextFile(other), "other");
  EXPECT_FALSE(pt::PathExists(own));
}

// Wine enumerates a host link to a folder like a folder and opens it as its target: -r does not
// enter it in either scope (tree/out leads to treeout, made from outside Wine by the fixture), and
// the file it leads to stays while the tree's own file goes.
TEST_F(HostLinkTest, HostLinkToAFolderIsNotEntered) {
  const NativeString links = pt::FromHostPath(KESTROVE_E2E_HOST_LINKS);
  const NativeString tree = links + L"\\tree\\";
  const NativeString victim = links + L"\\treeout\\victim.log";
  if (!pt::PathExists(victim))
    GTEST_SKIP() << "the host links are made by the ctest fixture wine_host_links_create";
  const std::string shown = platform::FromNative(tree);
  for (const char* scope : {"--keep-scope=directory", "--keep-scope=tree"}) {
    ASSERT_TRUE(pt::WriteTextFile(tree + L"own.log", "x"));
    ASSERT_TRUE(pt::SetLastWriteTime(tree + L"own.log", pt::FileTimeNow() - 10 * pt::kTicksPerDay));
    const pt::ProcessResult result = Run({"-t=", "-r", scope, "-a=1", "-p=*.log", "-D=" + shown});
    EXPECT_EQ(result.Output, "deleting (age=10.00): " + shown + "own.log\r\n") << scope;
    EXPECT_EQ(0, result.ExitCode) << scope;
    EXPECT_FALSE(pt::PathExists(tree + L"own.log")) << scope;
    EXPECT_EQ(pt::ReadTextFile(victim), "victim\n") << scope;
  }
}

}  // namespace
}  // namespace kestrove::e2e
