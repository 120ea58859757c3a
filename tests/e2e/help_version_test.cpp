// Help and version: complete texts on standard output, the example line following the names the
// options were last given under, and help and version acting where they stand.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

ExampleNames LongNames() {
  ExampleNames names;
  names.Directory = "--directory";
  names.Pattern = "--pattern";
  names.AgeMin = "--AgeMin";
  return names;
}

ExampleNames LongKeep() {
  ExampleNames names;
  names.Keep = "--keep";
  return names;
}

class HelpVersionTest : public E2eCaseTest {};

TEST_P(HelpVersionTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, HelpVersionTest,
    Rows({
        Case("Help").Args({"-h"}).Lines(HelpLines("{prog}")),
        Case("HelpQuestionMark").Args({"-?"}).Lines(HelpLines("{prog}")),
        // The example shows an option under the name it was last given with.
        Case("HelpAfterLongKeep")
            .Args({"--keep=3", "--help"})
            .Lines(HelpLines("{prog}", LongKeep())),
        // A long name in other letter case shows in its registered form.
        Case("HelpAfterLongNamesInOtherCase")
            .Args({"--DIRECTORY={dir}", "--agemin=5", "--Pattern=x", "-h"})
            .Lines(HelpLines("{prog}", LongNames())),
        // Neither verbose level 0 nor a log file takes the help off standard output.
        Case("HelpIgnoresVerboseAndLogFile")
            .Args({"-v=0", "-l={dir}help.log", "-h"})
            .Lines(HelpLines("{prog}"))
            .Absent({"help.log"}),
        // Help ends the process before a later bad option is looked at ...
        Case("HelpBeforeUnknownOption").Args({"-h", "--frobnicate"}).Lines(HelpLines("{prog}")),
        // ... and a bad option before it ends the process first.
        Case("UnknownOptionBeforeHelp")
            .Args({"-t=", "--frobnicate", "-h"})
            .Lines({"Error: unknown option \"frobnicate\""})
            .Exit(1),
        Case("HelpWithValue")
            .Args({"-t=", "--help=1"})
            .Lines({"Error: option \"help\" allows no value"})
            .Exit(1),
        Case("Version").Args({"-V"}).Lines(VersionLines()),
        Case("VersionLongName").Args({"--VERSION"}).Lines(VersionLines()),
        // The version option's value is never looked at, not even converted.
        Case("VersionWithValueZero").Args({"--version=0"}).Lines(VersionLines()),
        Case("VersionWithWordValue").Args({"--version=yes"}).Lines(VersionLines()),
        Case("VersionIgnoresLogFile")
            .Args({"-l={dir}version.log", "-V", "-h"})
            .Lines(VersionLines())
            .Absent({"version.log"}),
        // Everything before the help took effect: a log file given earlier gets the error of a
        // bad option that follows it, so help after both is never reached.
        Case("ErrorGoesToLogFileBeforeHelp")
            .Args({"-t=", "-l={dir}err.log", "-k=x", "-h"})
            .Exit(1)
            .Outputs({{"err.log", {"Error: invalid value \"x\" for option -k"}}}),
    }),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
