// Option errors: each ends the process with exit code 1 after exactly one "Error: " line.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

const char* const kExcludeMessage =
    "Error: Wildcards ? and * nor path separator \\ are not supported in exclude file names.";

Case Refused(const std::string& name, std::vector<std::string> args, const std::string& line) {
  args.insert(args.begin(), "-t=");
  return Case(name).Args(std::move(args)).Lines({line}).Exit(1);
}

class OptionErrorTest : public E2eCaseTest {};

TEST_P(OptionErrorTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, OptionErrorTest,
    ::testing::Values(
        Refused("UnknownLongName", {"--frobnicate"}, "Error: unknown option \"frobnicate\""),
        // One-letter names match only in their own case.
        Refused("UnknownShortNameInOtherCase", {"-K=3"}, "Error: unknown option \"K\""),
        Refused("EmptyName", {"--=3"}, "Error: unknown option \"\""),
        Refused("LoneDash", {"-"}, "Error: unknown option \"\""),
        Refused("ThreeDashes", {"---x=1"}, "Error: unknown option \"-x\""),
        Refused("RequiredValueMissing", {"--keep"}, "Error: option \"keep\" requires a value"),
        Refused("RequiredValueEmpty", {"-k="}, "Error: option \"k\" requires a value"),
        Refused("PatternEmpty", {"--PATTERN="}, "Error: option \"PATTERN\" requires a value"),
        Refused("NoValueAllowed", {"--help=1"}, "Error: option \"help\" allows no value"),
        Refused("BooleanWord", {"--fake=yes"}, "Error: invalid value \"yes\" for option --fake"),
        Refused("BooleanShortName", {"-f=on"}, "Error: invalid value \"on\" for option -f"),
        Refused("IntegerWithLetter", {"-k=4x"}, "Error: invalid value \"4x\" for option -k"),
        Refused("IntegerNegative", {"--agemin=-1"},
                "Error: invalid value \"-1\" for option --AgeMin"),
        Refused("VerboseAboveRange", {"-v=256"}, "Error: invalid value \"256\" for option -v"),
        Refused("DirectoryMissing", {"-D={dir}missing"},
                "Error: file object \"{dir}missing\" does not exist"),
        // A relative path on the command line is taken relative to the program's directory.
        Refused("RelativeDirectoryMissing", {"-D=missing"},
                "Error: file object \"{progdir}missing\" does not exist"),
        Refused("ConfFileMissing", {"--conffile={dir}none.conf"},
                "Error: file object \"{dir}none.conf\" does not exist"),
        Refused("RelativeConfFileMissing", {"-c=none.conf"},
                "Error: file object \"{progdir}none.conf\" does not exist"),
        Refused("PatternWithBackslash", {"-p=logs\\*.log"},
                "Error: path separator \\ is not allowed in pattern."),
        Refused("PatternWithSlash", {"-p=logs/*.log"},
                "Error: path separator / is not allowed in pattern."),
        // Every value of the pattern option is checked, not only the first.
        Refused("SecondPatternWithSlash", {"-p=*.log", "-p=a/b"},
                "Error: path separator / is not allowed in pattern."),
        Refused("ExcludeWithStar", {"-x=*.bak"}, kExcludeMessage),
        Refused("ExcludeWithQuestionMark", {"-x=a?.bak"}, kExcludeMessage),
        Refused("ExcludeWithBackslash", {"-x=old\\a.bak"}, kExcludeMessage),
        Refused("ExcludeWithSlash", {"-x=old/a.bak"}, kExcludeMessage),
        Refused("SecondExcludeWithStar", {"-x=old.bak", "--exclude=*"}, kExcludeMessage),
        Refused("NoPattern", {}, "Error: Value for option -p is missing. Try -h for help."),
        // The first error ends the process: the second is never reported.
        Refused("FirstErrorWins", {"-k=x", "--frobnicate"},
                "Error: invalid value \"x\" for option -k"),
        // Errors are written at every verbose level.
        Refused("ErrorAtVerboseZero", {"-v=0", "--frobnicate"},
                "Error: unknown option \"frobnicate\""),
        // Default time stamp: the C locale's short date and long time, then a blank.
        Case("NoArgumentsDefaultTimeStamp")
            .Lines({platform::kWindowsPaths
                        ? "re:[0-9]{1,2}/[0-9]{1,2}/[0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2} [AP]M "
                          "Error: Value for option -p is missing\\. Try -h for help\\."
                        : "re:[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                          "Error: Value for option -p is missing\\. Try -h for help\\."})
            .Exit(1)),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
