// Input that would silently run another cleanup than the one meant is refused: one "Error:" line,
// exit code 1, and nothing deleted. Every row has three aged files that a run of its arguments
// would otherwise delete (or, in fake mode, spare), and checks that all three are left.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

const std::vector<AgedFile> kFiles = {{"old.log", 100}, {"keep.log", 100}, {"new.log", 0.1}};
const std::vector<std::string> kAll = {"old.log", "keep.log", "new.log"};

// A row whose run must be refused with `line`. The files are set; the arguments start with -t=
// (when the error comes later than that entry, the line has no time stamp).
Case Refused(const std::string& name, std::vector<std::string> args, const std::string& line) {
  args.insert(args.begin(), "-t=");
  return Case(name).Args(std::move(args)).Files(kFiles).Lines({line}).Exit(1).Left(kAll);
}

// The same with a configuration file k.conf of `lines`, named by -c after the other arguments.
Case RefusedConf(const std::string& name, std::vector<std::string> lines, const std::string& line) {
  return Refused(name, {"-D={dir}", "-c={dir}k.conf"}, line).Texts({{"k.conf", std::move(lines)}});
}

// Sets the last-write time of the scratch directory's `name` to `time`.
std::function<void(const NativeString&)> Dated(const std::string& name, platform::FileTime time) {
  return [name, time](const NativeString& dir) {
    NativeString path = dir + platform::ToNative(name);
    for (auto& c : path) {
      if (c == '/') c = platform::kPathSeparator;
    }
    ASSERT_TRUE(pt::SetLastWriteTime(path, time));
  };
}

// 1970-01-01 and 2200-01-01, as file times.
constexpr platform::FileTime k1970 = 116444736000000000ULL;
constexpr platform::FileTime k2200 = 116444736000000000ULL + 7258118400ULL * 10000000ULL;

class RefusalTest : public E2eCaseTest {};

TEST_P(RefusalTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, RefusalTest,
    Rows({
        // Arguments that do not begin with "-".
        // -D cannot be empty, so its own check comes first; the log file's value may be empty.
        Refused("BlankInsteadOfEquals", {"-p=*.log", "-D", "{dir}"},
                "Error: option \"D\" requires a value"),
        Refused("BlankInsteadOfEqualsAfterLogFile", {"-D={dir}", "-p=*.log", "-l", "{dir}run.log"},
                "Error: argument \"{dir}run.log\" is not an option"),
        Refused("SlashOptions", {"-D={dir}", "-p=*.log", "/a=30", "/k=5"},
                "Error: argument \"/a=30\" is not an option"),
        Refused("NameWithoutDash", {"-D={dir}", "-p=*.log", "AgeMin=30"},
                "Error: argument \"AgeMin=30\" is not an option"),
        Refused("FakeWithoutDash", {"-D={dir}", "-p=*.log", "fake"},
                "Error: argument \"fake\" is not an option"),
        // Windows writes output in the ANSI code page (1252 in the tests): U+2013 is 0x96 there,
        // U+00A0 is 0xA0.
        Refused("EnDashPasted",
                {"-D={dir}", "-p=*.log",
                 "\xe2\x80\x93"
                 "f"},
                std::string("Error: argument \"") +
                    (platform::kWindowsPaths ? "\x96" : "\xe2\x80\x93") + "f\" is not an option"),
        Refused("LeadingNoBreakSpace", {"-D={dir}", "-p=*.log", "\xc2\xa0-f"},
                std::string("Error: argument \"") +
                    (platform::kWindowsPaths ? "\xa0" : "\xc2\xa0") + "-f\" is not an option"),
        Refused("LeadingBlank", {"-D={dir}", "-p=*.log", " -f"},
                "Error: argument \" -f\" is not an option"),
        Refused("ControlCharactersShown", {"-D={dir}", "-p=*.log", "a\tb\x1b"},
                "Error: argument \"a?b?\" is not an option"),
        // Lines of a configuration file that do not begin with "-".
        RefusedConf("ConfLineWithoutDash", {"-p=*.log", "keep=3"},
                    "Error: line \"keep=3\" of conffile \"{dir}k.conf\" is not an option"),
        RefusedConf("ConfFakeWithoutDash", {"-p=*.log", "fake"},
                    "Error: line \"fake\" of conffile \"{dir}k.conf\" is not an option"),
        // The code page has no byte-order mark: Windows writes it as "?".
        RefusedConf("ConfSecondByteOrderMark", {"\xef\xbb\xbf-p=*.log", "\xef\xbb\xbf-f"},
                    std::string("Error: line \"") +
                        (platform::kWindowsPaths ? "?" : "\xef\xbb\xbf") +
                        "-f\" of conffile \"{dir}k.conf\" is not an option"),
        RefusedConf("ConfLeadingNoBreakSpace", {"-p=*.log", "\xc2\xa0-f"},
                    std::string("Error: line \"") +
                        (platform::kWindowsPaths ? "\xa0" : "\xc2\xa0") +
                        "-f\" of conffile \"{dir}k.conf\" is not an option"),
        // A pattern or exclude name that ends in a blank or tab matches no name as meant; the tab
        // is shown as '?' like every control character.
        RefusedConf("ExcludeEndsInBlank", {"-p=*.log", "--exclude=keep.log "},
                    "Error: invalid value \"keep.log \" for option --exclude"),
        RefusedConf("PatternEndsInBlank", {"--pattern=*.log "},
                    "Error: invalid value \"*.log \" for option --pattern"),
        Refused("PatternEndsInTab", {"-D={dir}", "-p=*.log\t"},
                "Error: invalid value \"*.log?\" for option -p"),
        Refused("ExcludeEndsInTab", {"-D={dir}", "-p=*.log", "-x=keep.log\t"},
                "Error: invalid value \"keep.log?\" for option -x"),
        // A Ctrl-Z followed by more than blanks and line ends would cut off what follows.
        RefusedConf("CtrlZBeforeEntries", {"-p=*.log", "\x1a-f"},
                    "Error: conffile \"{dir}k.conf\" is not a text file"),
        // Ctrl-Z followed by blanks and line ends only ends the file as before.
        Case("CtrlZAtTheEnd")
            .Args({"-t=", "-D={dir}", "-c={dir}k.conf"})
            .Texts({{"k.conf", {"-p=*.log", "-f", "-v=0", "\x1a", "  \t"}}})
            .Files(kFiles)
            .Left(kAll),
        // A default configuration file that is there but cannot serve. Its lines are read before
        // the command line, so the line has the default time stamp.
        Refused("DefaultConfIsADirectory", {"-D={dir}", "-p=*.log"},
                "re:.*Error: conffile \".*cleanup\\.conf\" is not a regular file")
            .Copied()
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::MakeDirectory(dir + platform::ToNative(std::string("bin") +
                                                                     platform::kPathSeparator +
                                                                     "cleanup.conf")));
            }),
        Refused("DefaultConfDanglingLink", {"-D={dir}", "-p=*.log"},
                "re:.*Error: conffile \".*cleanup\\.conf\" cannot be read \\(error 2\\)")
            .Copied()
            .Only(Builds::kPosixOnly)
            .Before([](const NativeString& dir) {
              ASSERT_TRUE(pt::MakeSymlink(dir + platform::ToNative("gone.conf"),
                                          dir + platform::ToNative("bin/cleanup.conf")));
            }),
        // Existence is existence: a configuration file from 1970 or 2200 is read, so its fake mode
        // holds and nothing is deleted.
        Case("DefaultConfDated1970")
            .Copied()
            .Args({"-D={dir}", "-p=*.log"})
            .Texts({{"bin/cleanup.conf", {"-t=", "-f", "-v=0"}}})
            .Before(Dated("bin/cleanup.conf", k1970))
            .Files(kFiles)
            .Left(kAll),
        Case("ConfFileDated2200")
            .Args({"-D={dir}", "-p=*.log", "-c={dir}k.conf"})
            .Texts({{"k.conf", {"-t=", "-f", "-v=0"}}})
            .Before(Dated("k.conf", k2200))
            .Files(kFiles)
            .Left(kAll),
        // Empty arguments are still passed over.
        Case("EmptyArgumentPassedOver")
            .Args({"-t=", "", "-D={dir}", "-p=old.log"})
            .Files(kFiles)
            .Lines({"deleting (age=100.00): {dir}old.log"})
            .Left({"keep.log", "new.log"}),
        // Windows takes "/" as a separator in -D, -c and -l, like the system itself.
        Case("SlashesInPathsOnWindows")
            .Only(Builds::kWindowsOnly)
            .Args({"-t=", "-D={udir}", "-c={udir}k.conf", "-l={udir}run.log", "-p=old.log"})
            .Texts({{"k.conf", {"-x=keep.log"}}})
            .Files(kFiles)
            .Outputs({{"run.log", {"deleting (age=100.00): {dir}old.log"}}})
            .Left({"keep.log", "new.log"}),
    }),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
