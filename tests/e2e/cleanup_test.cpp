// The cleanup run through the command line: which files go, which stay, and the lines and exit
// code that report it. The worked example runs here once with short options at level 2 and once
// with long options at the default level; its variants (other keep counts and ages, fake) are
// tested on the run itself. Deletions that fail are in posix/faults_test.cpp and
// win32/faults_test.cpp.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

// Oldest first; c.log is just under 30 days old, so it shows as 30.00 and is not older than 30.
const std::vector<AgedFile> kWorkedExample = {{"a.log", 45.20}, {"b.log", 31.00}, {"c.log", 29.997},
                                              {"d.log", 12.50}, {"e.log", 0.30},  {"old.txt", 100}};

class CleanupTest : public E2eCaseTest {};

TEST_P(CleanupTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, CleanupTest,
    Rows({
        // The first file that is not old enough ends all deleting.
        Case("WorkedExample")
            .Args({"-t=", "-a=30", "-k=2", "-v=2", "-p=*.log", "-D={dir}"})
            .Files(kWorkedExample)
            .Lines({"deleting (age=45.20): {dir}a.log", "deleting (age=31.00): {dir}b.log",
                    "skipped (age 30.00): {dir}c.log", "skipped (age 12.50): {dir}d.log",
                    "skipped (age 0.30): {dir}e.log", "normal program termination with exitcode 0"})
            .Left({"c.log", "d.log", "e.log", "old.txt"}),
        // At the default level only the deletions are reported.
        Case("WorkedExampleDefaultLevel")
            .Args({"-t=", "--AgeMin=30", "--keep=2", "--pattern=*.log", "--directory={dir}"})
            .Files(kWorkedExample)
            .Lines({"deleting (age=45.20): {dir}a.log", "deleting (age=31.00): {dir}b.log"})
            .Left({"c.log", "d.log", "e.log", "old.txt"}),
        // A keep count above the number of files: nothing is deleted, everything is listed.
        Case("KeepAboveCount")
            .Args({"-t=", "-k=3", "-v=2", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 5}, {"b.log", 4}})
            .Lines({"skipped (to keep 3, age 5.00): {dir}a.log",
                    "skipped (to keep 3, age 4.00): {dir}b.log",
                    "normal program termination with exitcode 0"})
            .Left({"a.log", "b.log"}),
        // Fake mode counts like deleting but removes nothing.
        Case("Fake")
            .Args({"-t=", "-f", "-k=1", "-v=2", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 5}, {"b.log", 4}, {"c.log", 3}})
            .Lines({"faked deleting (age=5.00): {dir}a.log",
                    "faked deleting (age=4.00): {dir}b.log",
                    "skipped (to keep 1, age 3.00): {dir}c.log",
                    "normal program termination with exitcode 0"})
            .Left({"a.log", "b.log", "c.log"}),
        Case("FakeFalse")
            .Args({"-t=", "--fake=FALSE", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 5}})
            .Lines({"deleting (age=5.00): {dir}a.log"}),
        // A file matched by two patterns is held once; an excluded name is left alone whatever
        // the case of its ASCII letters.
        Case("TwoPatternsAndExclude")
            .Args({"-t=", "-p=*.log", "-p=a*", "-x=B.LOG", "-D={dir}"})
            .Files({{"a.log", 3}, {"b.log", 2}, {"abc.txt", 1}, {"x.txt", 4}})
            .Lines({"deleting (age=3.00): {dir}a.log", "deleting (age=1.00): {dir}abc.txt"})
            .Left({"b.log", "x.txt"}),
        Case("NothingMatches")
            .Args({"-t=", "-v=2", "-p=*.none", "-D={dir}"})
            .Files({{"a.log", 3}})
            .Lines({"normal program termination with exitcode 0"})
            .Left({"a.log"}),
        // A directory without a trailing separator gets one in the paths.
        Case("DirectoryWithoutSeparator")
            .Args({"-t=", "-p=*.log", "-D={dir}sub"})
            .Files({{"sub/a.log", 3}})
            .Lines({"deleting (age=3.00): {dir}sub{/}a.log"}),
    }),
    CaseName);

// Names of one file (hard links) take one place in the keep count and go together: with -k=1
// both names of a.log go, each with its line; with -k=2, a.log and its second name b.log are one
// file beside young.log, so nothing goes.
using NamesOfOneFileTest = E2eTest;

TEST_F(NamesOfOneFileTest, HardLinksAreOneFile) {
  struct Case {
    const char* keep;
    std::vector<std::string> lines;
    bool gone;
  };
  const Case cases[] = {
      {"-k=1", {"deleting (age=10.00): {dir}a.log", "deleting (age=10.00): {dir}b.log"}, true},
      {"-k=2", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    MakeAgedFile("a.log", 10);
    MakeAgedFile("young.log", 1);
    ASSERT_TRUE(platform::testing::MakeHardLink(PathOf("a.log"), PathOf("b.log")));
    const auto result = Run({"-t=", "-a=1", c.keep, "-p=*.log", "-D={dir}"});
    ExpectLines(result.Output, c.lines);
    EXPECT_EQ(0, result.ExitCode);
    EXPECT_EQ(!c.gone, platform::testing::PathExists(PathOf("a.log")));
    EXPECT_EQ(!c.gone, platform::testing::PathExists(PathOf("b.log")));
    EXPECT_TRUE(platform::testing::PathExists(PathOf("young.log")));
  }
}

}  // namespace
}  // namespace kestrove::e2e
