// Cleaning a tree (-r) through the command line, on both builds: each directory keeps its own
// count, depth limits and excluded directory names stop the walk, and without -r nothing below
// the working directory is touched. Every row checks the disk.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

// Two old files in each of three levels; every directory's youngest is the .new file.
const std::vector<AgedFile> kTree = {
    {"a.log", 9},       {"b.log", 8},         {"new.log", 1},        {"sub/a.log", 9},
    {"sub/b.log", 8},   {"sub/new.log", 1},   {"sub/deep/a.log", 9}, {"sub/deep/new.log", 1},
    {"other/a.log", 9}, {"other/new.log", 1},
};

class TreeTest : public E2eCaseTest {};

TEST_P(TreeTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, TreeTest,
    Rows({
        // Each directory is a cleanup of its own, in walk order: its files, then its
        // subdirectories in name order, depth first.
        Case("DirectoryScopeKeepsEachDirectorysYoungest")
            .Args({"-t=", "-r", "-k=1", "-v=2", "-p=*.log", "-D={dir}"})
            .Files(kTree)
            .Lines({"deleting (age=9.00): {dir}a.log", "deleting (age=8.00): {dir}b.log",
                    "skipped (to keep 1, age 1.00): {dir}new.log",
                    "deleting (age=9.00): {dir}other{/}a.log",
                    "skipped (to keep 1, age 1.00): {dir}other{/}new.log",
                    "deleting (age=9.00): {dir}sub{/}a.log",
                    "deleting (age=8.00): {dir}sub{/}b.log",
                    "skipped (to keep 1, age 1.00): {dir}sub{/}new.log",
                    "deleting (age=9.00): {dir}sub{/}deep{/}a.log",
                    "skipped (to keep 1, age 1.00): {dir}sub{/}deep{/}new.log",
                    "summary: 6 of 10 file(s) deleted, 0 failed, 6 B freed",
                    "normal program termination with exitcode 0"})
            .Left({"new.log", "sub/new.log", "sub/deep/new.log", "other/new.log"}),
        // The fake run lists exactly what the real run above deletes.
        Case("FakeListsWhatTheRealRunDeletes")
            .Args({"-t=", "-r", "-f", "-k=1", "-p=*.log", "-D={dir}"})
            .Files(kTree)
            .Lines({"faked deleting (age=9.00): {dir}a.log",
                    "faked deleting (age=8.00): {dir}b.log",
                    "faked deleting (age=9.00): {dir}other{/}a.log",
                    "faked deleting (age=9.00): {dir}sub{/}a.log",
                    "faked deleting (age=8.00): {dir}sub{/}b.log",
                    "faked deleting (age=9.00): {dir}sub{/}deep{/}a.log"})
            .Left({"a.log", "b.log", "new.log", "sub/a.log", "sub/b.log", "sub/new.log",
                   "sub/deep/a.log", "sub/deep/new.log", "other/a.log", "other/new.log"}),
        // Tree scope: one list and one keep count for the whole tree, ordered by age, name and
        // directory; the same tree as above keeps only the one youngest file of all.
        Case("TreeScopeKeepsTheTreesYoungest")
            .Args({"-t=", "-r", "--keep-scope=tree", "-k=2", "-v=2", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9},
                    {"sub/a.log", 9},
                    {"sub/b.log", 3},
                    {"sub/deep/c.log", 1},
                    {"other/new.log", 0.5}})
            .Lines({"deleting (age=9.00): {dir}a.log", "deleting (age=9.00): {dir}sub{/}a.log",
                    "deleting (age=3.00): {dir}sub{/}b.log",
                    "skipped (to keep 2, age 1.00): {dir}sub{/}deep{/}c.log",
                    "skipped (to keep 2, age 0.50): {dir}other{/}new.log",
                    "summary: 3 of 5 file(s) deleted, 0 failed, 3 B freed",
                    "normal program termination with exitcode 0"})
            .Left({"sub/deep/c.log", "other/new.log"}),
        // The same files in directory scope: every directory keeps its own two.
        Case("DirectoryScopeOnTheSameFiles")
            .Args({"-t=", "-r", "--keep-scope=directory", "-k=2", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9},
                    {"sub/a.log", 9},
                    {"sub/b.log", 3},
                    {"sub/deep/c.log", 1},
                    {"other/new.log", 0.5}})
            .Lines({})
            .Left({"a.log", "sub/a.log", "sub/b.log", "sub/deep/c.log", "other/new.log"}),
        Case("TreeScopeFake")
            .Args({"-t=", "-r", "-f", "--keep-scope= tree ", "-a=2", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}, {"sub/a.log", 9}, {"sub/b.log", 3}, {"sub/deep/c.log", 1}})
            .Lines({"faked deleting (age=9.00): {dir}a.log",
                    "faked deleting (age=9.00): {dir}sub{/}a.log",
                    "faked deleting (age=3.00): {dir}sub{/}b.log"})
            .Left({"a.log", "sub/a.log", "sub/b.log", "sub/deep/c.log"}),
        // Deeper directories are reopened from the working directory for their removals.
        Case("TreeScopeRemovesDeepFiles")
            .Args({"-t=", "-r", "--keep-scope=tree", "-a=2", "-p=*.log", "-D={dir}"})
            .Files({{"x/y/z/a.log", 9}, {"x/b.log", 8}, {"x/y/z/c.log", 1}})
            .Lines({"deleting (age=9.00): {dir}x{/}y{/}z{/}a.log",
                    "deleting (age=8.00): {dir}x{/}b.log"})
            .Left({"x/y/z/c.log"}),
        // Free space is read through the working directory, which stays open while the
        // subdirectories are closed after their scans: the oldest file lies in one of them.
        // 100% is never met, so every file but the keep count's goes.
        Case("TreeScopeMinFree")
            .Args({"-t=", "-r", "--keep-scope=tree", "--min-free=100%", "-k=1", "-p=*.log",
                   "-D={dir}"})
            .Files({{"x/y/a.log", 9}, {"b.log", 8}, {"x/c.log", 1}})
            .Lines({"deleting (age=9.00): {dir}x{/}y{/}a.log", "deleting (age=8.00): {dir}b.log"})
            .Left({"x/c.log"}),
        // Each directory's own list cannot share one figure of free space.
        Case("DirectoryScopeRefusesMinFree")
            .Args({"-t=", "-r", "--min-free=0", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}})
            .Lines({"Error: option --min-free needs --keep-scope=tree when -r is given"})
            .Exit(1)
            .Left({"a.log"}),
        // -r=0 is off: one directory is one list.
        Case("MinFreeWithRecurseOff")
            .Args({"-t=", "-r=0", "--min-free=100%", "-k=1", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}, {"b.log", 1}})
            .Lines({"deleting (age=9.00): {dir}a.log"})
            .Left({"b.log"}),
        Case("KeepScopeRefusesOtherValues")
            .Args({"-t=", "-r", "--keep-scope=TREE", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}})
            .Lines({"Error: invalid value \"TREE\" for option --keep-scope"})
            .Exit(1)
            .Left({"a.log"}),
        Case("KeepScopeRefusesBlankInside")
            .Args({"-t=", "-r", "--keep-scope=tr ee", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}})
            .Lines({"Error: invalid value \"tr ee\" for option --keep-scope"})
            .Exit(1)
            .Left({"a.log"}),
        // Emptied subdirectories go bottom-up, after their files; a directory that was empty
        // before the run, one that keeps a file, one whose subdirectory is not entered and the
        // working directory stay.
        Case("RemoveEmptyDirsDirectoryScope")
            .Args({"-t=", "-r", "--remove-empty-dirs", "--exclude-dir=skip", "-a=5", "-v=2",
                   "-p=*.log", "-D={dir}w"})
            .Files({{"w/a.log", 9},
                    {"w/x/y/z/old.log", 9},
                    {"w/keep/old.log", 9},
                    {"w/keep/new.log", 1},
                    {"w/other/old.log", 9},
                    {"w/other/notes.txt", 9},
                    {"w/hidden/old.log", 9},
                    {"w/hidden/skip/old.log", 9}})
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(platform::testing::MakeDirectory(dir + platform::ToNative("w/empty")));
            })
            .Lines({"deleting (age=9.00): {dir}w{/}a.log",
                    "deleting (age=9.00): {dir}w{/}hidden{/}old.log",
                    "deleting (age=9.00): {dir}w{/}keep{/}old.log",
                    "skipped (age 1.00): {dir}w{/}keep{/}new.log",
                    "deleting (age=9.00): {dir}w{/}other{/}old.log",
                    "deleting (age=9.00): {dir}w{/}x{/}y{/}z{/}old.log",
                    "deleting directory: {dir}w{/}x{/}y{/}z{/}",
                    "deleting directory: {dir}w{/}x{/}y{/}", "deleting directory: {dir}w{/}x{/}",
                    "summary: 5 of 6 file(s) deleted, 0 failed, 5 B freed, 3 directories removed",
                    "normal program termination with exitcode 0"})
            .Left({"w/keep/new.log", "w/other/notes.txt", "w/hidden/skip/old.log"})
            .Absent({"w/x"}),
        // Tree scope: the directory removals come after every file, deepest first.
        Case("RemoveEmptyDirsTreeScope")
            .Args({"-t=", "-r", "--keep-scope=tree", "--remove-empty-dirs", "-a=5", "-v=2",
                   "-p=*.log", "-D={dir}w"})
            .Files(
                {{"w/a/b/old.log", 9}, {"w/a/c.log", 8}, {"w/d/old.log", 7}, {"w/d/e/new.log", 1}})
            .Lines({"deleting (age=9.00): {dir}w{/}a{/}b{/}old.log",
                    "deleting (age=8.00): {dir}w{/}a{/}c.log",
                    "deleting (age=7.00): {dir}w{/}d{/}old.log",
                    "skipped (age 1.00): {dir}w{/}d{/}e{/}new.log",
                    "deleting directory: {dir}w{/}a{/}b{/}", "deleting directory: {dir}w{/}a{/}",
                    "summary: 3 of 4 file(s) deleted, 0 failed, 3 B freed, 2 directories removed",
                    "normal program termination with exitcode 0"})
            .Left({"w/d/e/new.log"})
            .Absent({"w/a"}),
        // The fake run lists the directories the real run removes.
        Case("RemoveEmptyDirsFake")
            .Args({"-t=", "-r", "-f", "--remove-empty-dirs", "-a=5", "-v=2", "-p=*.log",
                   "-D={dir}w"})
            .Files({{"w/a/b/old.log", 9}, {"w/a/c.log", 8}})
            .Lines({"faked deleting (age=8.00): {dir}w{/}a{/}c.log",
                    "faked deleting (age=9.00): {dir}w{/}a{/}b{/}old.log",
                    "faked deleting directory: {dir}w{/}a{/}b{/}",
                    "faked deleting directory: {dir}w{/}a{/}",
                    "summary: 2 of 2 file(s) would be deleted, 2 B would be freed, 2 directories "
                    "would be removed",
                    "normal program termination with exitcode 0"})
            .Left({"w/a/b/old.log", "w/a/c.log"}),
        Case("RemoveEmptyDirsOneDirectory")
            .Args({"-t=", "-r", "--remove-empty-dirs", "-v=2", "-p=*.log", "-D={dir}w"})
            .Files({{"w/a/old.log", 9}})
            .Lines({"deleting (age=9.00): {dir}w{/}a{/}old.log",
                    "deleting directory: {dir}w{/}a{/}",
                    "summary: 1 of 1 file(s) deleted, 0 failed, 1 B freed, 1 directory removed",
                    "normal program termination with exitcode 0"})
            .Absent({"w/a"}),
        // Without -r the option changes nothing, the summary included.
        Case("RemoveEmptyDirsWithoutRecurse")
            .Args({"-t=", "--remove-empty-dirs", "-v=2", "-p=*.log", "-D={dir}w"})
            .Files({{"w/a/old.log", 9}, {"w/b.log", 9}})
            .Lines({"deleting (age=9.00): {dir}w{/}b.log",
                    "summary: 1 of 1 file(s) deleted, 0 failed, 1 B freed",
                    "normal program termination with exitcode 0"})
            .Left({"w/a/old.log"}),
        // Without -r the subdirectories stay whatever the other tree options say.
        Case("WithoutRecurseOnlyTheWorkingDirectory")
            .Args({"-t=", "-k=1", "--max-depth=3", "--exclude-dir=x", "--keep-scope=tree",
                   "-p=*.log", "-D={dir}"})
            .Files(kTree)
            .Lines({"deleting (age=9.00): {dir}a.log", "deleting (age=8.00): {dir}b.log"})
            .Left({"new.log", "sub/a.log", "sub/b.log", "sub/new.log", "sub/deep/a.log",
                   "sub/deep/new.log", "other/a.log", "other/new.log"}),
        Case("RecurseFalse")
            .Args({"-t=", "-r=0", "-a=5", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}, {"sub/a.log", 9}})
            .Lines({"deleting (age=9.00): {dir}a.log"})
            .Left({"sub/a.log"}),
        Case("MaxDepthZeroEntersNone")
            .Args({"-t=", "-r", "--max-depth=0", "-a=5", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}, {"sub/a.log", 9}})
            .Lines({"deleting (age=9.00): {dir}a.log"})
            .Left({"sub/a.log"}),
        Case("MaxDepthOneStopsSilently")
            .Args({"-t=", "-r", "--max-depth=1", "-a=5", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 9}, {"sub/a.log", 9}, {"sub/deep/a.log", 9}})
            .Lines({"deleting (age=9.00): {dir}a.log", "deleting (age=9.00): {dir}sub{/}a.log"})
            .Left({"sub/deep/a.log"}),
        // Blanks around a number cannot change it (a conffile's "--max-depth = 1" style).
        Case("MaxDepthTrimsBlanks")
            .Args({"-t=", "-r", "--max-depth= 1 ", "-a=5", "-p=*.log", "-D={dir}"})
            .Files({{"sub/a.log", 9}, {"sub/deep/a.log", 9}})
            .Lines({"deleting (age=9.00): {dir}sub{/}a.log"})
            .Left({"sub/deep/a.log"}),
        // An excluded name is not entered at any depth, whatever the case of its ASCII letters;
        // a file of that name is still a file.
        Case("ExcludeDirAtEveryDepth")
            .Args({"-t=", "-r", "--exclude-dir=CACHE", "-a=5", "-p=*", "-D={dir}"})
            .Files({{"cache/a.log", 9}, {"sub/cache/a.log", 9}, {"sub/b.log", 9}, {"x/cache", 9}})
            .Lines({"deleting (age=9.00): {dir}sub{/}b.log", "deleting (age=9.00): {dir}x{/}cache"})
            .Left({"cache/a.log", "sub/cache/a.log"}),
        // Directories are never listed as files, also when a pattern names them.
        Case("DirectoriesAreNotFiles")
            .Args({"-t=", "-r", "-a=5", "-p=*.log", "-D={dir}"})
            .Files({{"dir.log/a.log", 9}})
            .Lines({"deleting (age=9.00): {dir}dir.log{/}a.log"}),
        Case("MaxDepthOutOfRange")
            .Args({"-t=", "-r", "--max-depth=256", "-p=*.log", "-D={dir}"})
            .Files({{"sub/a.log", 9}})
            .Lines({"Error: invalid value \"256\" for option --max-depth"})
            .Exit(1)
            .Left({"sub/a.log"}),
        Case("ExcludeDirRefusesWildcards")
            .Args({"-t=", "-r", "--exclude-dir=c*", "-p=*.log", "-D={dir}"})
            .Files({{"sub/a.log", 9}})
            .Lines({"Error: Wildcards ? and * nor path separator \\ are not supported in exclude "
                    "directory names."})
            .Exit(1)
            .Left({"sub/a.log"}),
        Case("ExcludeDirRefusesSeparator")
            .Args({"-t=", "-r", "--exclude-dir=sub/deep", "-p=*.log", "-D={dir}"})
            .Files({{"sub/a.log", 9}})
            .Lines({"Error: Wildcards ? and * nor path separator \\ are not supported in exclude "
                    "directory names."})
            .Exit(1)
            .Left({"sub/a.log"}),
        Case("ExcludeDirRefusesBlank")
            .Args({"-t=", "-r", "--exclude-dir=cache ", "-p=*.log", "-D={dir}"})
            .Files({{"sub/a.log", 9}})
            .Lines({"Error: invalid value \"cache \" for option --exclude-dir"})
            .Exit(1)
            .Left({"sub/a.log"}),
        Case("ExcludeDirRefusesCommentTail")
            .Args({"-t=", "-r", "-c={dir}x.conf", "-p=*.log", "-D={dir}"})
            .Texts({{"x.conf", {"--exclude-dir=cache # tmp"}}})
            .Files({{"sub/a.log", 9}})
            .Lines({"Error: line \"--exclude-dir=cache # tmp\" of conffile \"{dir}x.conf\" has a "
                    "comment after its value; put comments on lines of their own"})
            .Exit(1)
            .Left({"sub/a.log"}),
    }),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
