// Configuration files: the default one next to the program, files named by the conffile option
// and their nesting, relative paths inside them, and the refusal of a file read twice. A file
// reached again through a symbolic link is in posix/conffile_test.cpp.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

const std::vector<AgedFile> kFourOldFiles = {
    {"w.log", 10}, {"x.log", 9}, {"y.log", 8}, {"z.log", 7}};

// c1 sets keep 1, then reads c2 (named relative to c1's own directory), which sets keep 3; so
// the keep count is 3 unless the command line sets it after c1.
const std::vector<TextFile> kNestedConfs = {
    {"conf/c1.conf", {"; keep one unless c2 says otherwise", "-k=1", "-c=c2.conf", "-p=*.log"}},
    {"conf/c2.conf", {"-k=3", "-v=2"}},
};

class ConfFileTest : public E2eCaseTest {};

TEST_P(ConfFileTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, ConfFileTest,
    Rows({
        // A conffile's entries take effect where it is named, nested files included; entries
        // before it are overridden by it, entries after it override it.
        Case("NestedFilesTakeEffectWhereNamed")
            .Args({"-t=", "-k=9", "-c={dir}conf{/}c1.conf", "-D={dir}"})
            .Files(kFourOldFiles)
            .Texts(kNestedConfs)
            .Lines({"deleting (age=10.00): {dir}w.log", "skipped (to keep 3, age 9.00): {dir}x.log",
                    "skipped (to keep 3, age 8.00): {dir}y.log",
                    "skipped (to keep 3, age 7.00): {dir}z.log",
                    "summary: 1 of 4 file(s) deleted, 0 failed, 1 B freed",
                    "normal program termination with exitcode 0"})
            .Left({"x.log", "y.log", "z.log"}),
        Case("CommandLineAfterConfFileOverrides")
            .Args({"-t=", "-c={dir}conf{/}c1.conf", "-k=2", "-D={dir}"})
            .Files(kFourOldFiles)
            .Texts(kNestedConfs)
            .Lines({"deleting (age=10.00): {dir}w.log", "deleting (age=9.00): {dir}x.log",
                    "skipped (to keep 2, age 8.00): {dir}y.log",
                    "skipped (to keep 2, age 7.00): {dir}z.log",
                    "summary: 2 of 4 file(s) deleted, 0 failed, 2 B freed",
                    "normal program termination with exitcode 0"})
            .Left({"y.log", "z.log"}),
        Case("SameFileTwiceOnCommandLine")
            .Args({"-t=", "-c={dir}a.conf", "-c={dir}a.conf"})
            .Texts({{"a.conf", {"-k=1"}}})
            .Lines({"Error: Recursive conffile definition to \"{dir}a.conf\" detected (last "
                    "definition was in \"(Commandline)\")"})
            .Exit(1),
        Case("FileNamesItself")
            .Args({"-t=", "-c={dir}a.conf"})
            .Texts({{"a.conf", {"-k=1", "-c=a.conf"}}})
            .Lines({"Error: Recursive conffile definition to \"{dir}a.conf\" detected (last "
                    "definition was in \"{dir}a.conf\")"})
            .Exit(1),
        // The same file under another spelling of its path must not start an endless loop.
        Case("FileNamesItselfThroughDot")
            .Args({"-t=", "-c={dir}a.conf"})
            .Texts({{"a.conf", {"-c=.{/}a.conf"}}})
            .Lines({"Error: Recursive conffile definition to \"{dir}.{/}a.conf\" detected (last "
                    "definition was in \"{dir}a.conf\")"})
            .Exit(1),
        Case("TwoFilesNameEachOther")
            .Args({"-t=", "-c={dir}a.conf"})
            .Texts({{"a.conf", {"-c=b.conf"}}, {"b.conf", {"-c=a.conf"}}})
            .Lines({"Error: Recursive conffile definition to \"{dir}a.conf\" detected (last "
                    "definition was in \"{dir}b.conf\")"})
            .Exit(1),
        // Errors inside a conffile: the relative path names the file's own directory.
        Case("RelativeDirectoryInConfFile")
            .Args({"-t=", "-c={dir}conf{/}a.conf"})
            .Texts({{"conf/a.conf", {"-D=data"}}})
            .Lines({"Error: file object \"{dir}conf{/}data\" does not exist"})
            .Exit(1),

        // The default configuration file: named after the program, read before the command line,
        // with relative paths taken relative to it.
        Case("DefaultFileWithRelativePaths")
            .Copied()
            .Files({{"bin/data/old.log", 3}, {"bin/data/new.log", 0.5}, {"bin/data/old.txt", 3}})
            .Texts({{"bin/cleanup.conf", {"-t=", "-p=*.log", "-D=data", "-l=out.log", "-a=1"}}})
            .Outputs({{"bin/out.log", {"deleting (age=3.00): {dir}bin{/}data{/}old.log"}}})
            .Left({"bin/data/new.log", "bin/data/old.txt"}),
        // Patterns collect from both sources, the default file's first; single values from the
        // command line replace the file's.
        Case("DefaultFileAndCommandLine")
            .Copied()
            .Args({"-p=*.txt", "-v=2", "-k=0"})
            .Files({{"a.log", 4}, {"b.txt", 3}, {"c.dat", 2}})
            .Texts({{"bin/cleanup.conf", {"-t=", "-p=*.log", "-D=..", "-k=5", "-v=0"}}})
            .Lines({"deleting (age=4.00): {dir}bin{/}..{/}a.log",
                    "deleting (age=3.00): {dir}bin{/}..{/}b.txt",
                    "summary: 2 of 2 file(s) deleted, 0 failed, 2 B freed",
                    "normal program termination with exitcode 0"})
            .Left({"c.dat"}),
        // Help in the default file ends the process before the command line is read.
        Case("DefaultFileWithHelp")
            .Copied()
            .Args({"--frobnicate"})
            .Texts({{"bin/cleanup.conf", {"# help only", "-h"}}})
            .Lines(HelpLines("{prog}")),
        Case("DefaultFileNamedAgainOnCommandLine")
            .Copied()
            .Args({"-c={progdir}cleanup.conf"})
            .Texts({{"bin/cleanup.conf", {"-t="}}})
            .Lines({"Error: Recursive conffile definition to \"{dir}bin{/}cleanup.conf\" detected "
                    "(last definition was in \"(Commandline)\")"})
            .Exit(1),
        Case("DefaultFileNamedAgainInOtherCase")
            .Only(Builds::kWindowsOnly)
            .Copied()
            .Args({"-c={progdir}CLEANUP.CONF"})
            .Texts({{"bin/cleanup.conf", {"-t="}}})
            .Lines({"Error: Recursive conffile definition to \"{dir}bin{/}CLEANUP.CONF\" detected "
                    "(last definition was in \"(Commandline)\")"})
            .Exit(1),
        Case("DefaultFileNamesItself")
            .Copied()
            .Texts({{"bin/cleanup.conf", {"-t=", "-c=cleanup.conf"}}})
            .Lines({"Error: Recursive conffile definition to \"{dir}bin{/}cleanup.conf\" detected "
                    "(last definition was in \"{dir}bin{/}cleanup.conf\")"})
            .Exit(1),
        // A configuration file the run read is never listed, like the run's own log file: it
        // takes no place and no keep place and is never removed, also when a pattern matches it
        // in the working directory. Listed, x.conf (the youngest) would take the keep place and
        // young.conf would go.
        Case("ConfFileReadIsNeverListed")
            .Args({"-t=", "-D={dir}d", "-c={dir}d{/}x.conf", "-p=*.conf"})
            .Files({{"d/old.conf", 10}, {"d/young.conf", 1}})
            .Texts({{"d/x.conf", {"-k=1"}}})
            .Lines({"deleting (age=10.00): {dir}d{/}old.conf"})
            .Outputs({{"d/x.conf", {"-k=1"}}})
            .Left({"d/young.conf"}),
        // Nor a nested one, nor the default one beside the program.
        Case("NestedConfFileReadIsNeverListed")
            .Args({"-t=", "-D={dir}d", "-c={dir}d{/}x.conf", "-p=*.conf", "-k=1"})
            .Files({{"d/old.conf", 10}, {"d/young.conf", 1}})
            .Texts({{"d/x.conf", {"-c=y.conf"}}, {"d/y.conf", {"-a=0"}}})
            .Lines({"deleting (age=10.00): {dir}d{/}old.conf"})
            .Outputs({{"d/x.conf", {"-c=y.conf"}}, {"d/y.conf", {"-a=0"}}})
            .Left({"d/young.conf"}),
        Case("DefaultConfFileIsNeverListed")
            .Copied()
            .Args({"-p=*.conf", "-k=1"})
            .Files({{"bin/old.conf", 10}, {"bin/young.conf", 1}})
            .Texts({{"bin/cleanup.conf", {"-t="}}})
            .Lines({"deleting (age=10.00): {dir}bin{/}old.conf"})
            .Outputs({{"bin/cleanup.conf", {"-t="}}})
            .Left({"bin/young.conf"}),
        // A link the configuration was named by stays too: removing it would lose the file for
        // the next run.
        Case("LinkToTheConfFileIsNeverListed")
            .Only(Builds::kPosixOnly)
            .Args({"-t=", "-D={dir}d", "-c={dir}d{/}x.conf", "-p=*.conf"})
            .Files({{"d/old.conf", 10}, {"d/young.conf", 1}})
            .Texts({{"etc/real.conf", {"-k=1"}}})
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(platform::testing::MakeSymlink(platform::ToNative("../etc/real.conf"),
                                                         dir + platform::ToNative("d/x.conf")));
            })
            .After([](const NativeString& dir) {
              EXPECT_TRUE(platform::testing::PathExists(dir + platform::ToNative("d/x.conf")));
            })
            .Lines({"deleting (age=10.00): {dir}d{/}old.conf"})
            .Outputs({{"etc/real.conf", {"-k=1"}}})
            .Left({"d/young.conf"}),
        // The verbose level in force after the command line decides on the option dump.
        Case("CommandLineVerboseDecidesDump")
            .Copied()
            .Args({"-v=0"})
            .Texts({{"bin/cleanup.conf", {"-t=", "-v=3"}}})
            .Lines({"Error: Value for option -p is missing. Try -h for help."})
            .Exit(1),
    }),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
