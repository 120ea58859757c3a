// Faults on disk that only Windows shows: a read-only file refuses deletion, and host symbolic
// links that Wine would follow out of the directory.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

using DiskFaultTest = E2eTest;

// Windows refuses to delete a read-only file with error 5; the others are deleted. (POSIX deletes
// read-only files in a writable directory.)
TEST_F(DiskFaultTest, ReadOnlyFile) {
  MakeAgedFile("a.log", 10);
  MakeAgedFile("b.log", 9);
  MakeAgedFile("c.log", 8);
  ASSERT_TRUE(pt::SetReadOnly(PathOf("b.log"), true));
  const pt::ProcessResult result = Run({"-t=", "-a=1", "-p=*.log", "-D={dir}"});
  ASSERT_TRUE(pt::SetReadOnly(PathOf("b.log"), false));
  ExpectLines(result.Output, {"deleting (age=10.00): {dir}a.log",
                              "deleting (age=9.00): {dir}b.log - failed with error 5",
                              "deleting (age=8.00): {dir}c.log"});
  EXPECT_EQ(5, result.ExitCode);
  EXPECT_FALSE(pt::PathExists(PathOf("a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("b.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("c.log")));
}

// Wine opens a symbolic link of the host as its target. Links in d lead into the siblings "d."
// and "d " (made from outside Wine by the test fixture, see scripts/wine-host-links.sh); the
// removal of each is refused with error 50 and the targets stay, while a plain file of d goes.
// (A link "x" in d to a file "x" in "d." stays out of reach: Wine 8 reports "d.\x" as "d\x".)
TEST_F(DiskFaultTest, HostLinksOutOfTheDirectoryAreNotFollowed) {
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

}  // namespace
}  // namespace kestrove::e2e
