// The Windows command line as a user types it: blanks and tabs separate arguments, double quotes
// group and are removed, and a backslash is an ordinary character, also right before a quote.
// A quote left open and text glued to the program's quoted name are refused. Each row gives the
// command line after the program's name (or the whole line) verbatim and checks the output, the
// exit code and the disk.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

// A directory name outside ASCII ("\u00dcbung \u00e4"), and how output in the ANSI code page of
// the tests (1252) writes it.
const NativeString kNonAsciiName = L"\u00dcbung \u00e4";
const std::string kNonAsciiOutput =
    "\xdc"
    "bung \xe4";

class CommandLineTest : public E2eTest {
 protected:
  // Replaces {nonascii} by the non-ASCII directory name in 8-bit text, or as output writes it.
  static std::string WithNonAscii(std::string text, bool output = false) {
    const std::string name = output ? kNonAsciiOutput : platform::FromNative(kNonAsciiName);
    for (size_t at = text.find("{nonascii}"); at != std::string::npos;
         at = text.find("{nonascii}", at + name.size())) {
      text.replace(at, 10, name);
    }
    return text;
  }

  // Sets up the row's files, runs the program with the row's one argument as its raw command
  // line, and checks output, exit code and which files are left. The argument is the command
  // line after the program's name, or the whole line when it begins with a quoted {exe}, which
  // stands for the program's path.
  void RunRaw(const Case& c) {
    for (const AgedFile& f : c.FileList) MakeAgedFile(WithNonAscii(f.Name), f.AgeDays);
    ASSERT_FALSE(HasFatalFailure());
    std::string commandLine = Expand(WithNonAscii(c.ArgList.at(0)));
    const std::string exe = "\"{exe}\"";
    const bool whole = commandLine.rfind(exe, 0) == 0;
    if (whole) commandLine.replace(1, exe.size() - 2, platform::FromNative(program_));
    SCOPED_TRACE("command line: " + commandLine);
    const std::vector<std::string> env = {"LC_ALL=C", "TZ=UTC"};
    const pt::ProcessResult result =
        whole ? pt::RunProcessWithCommandLine(program_, platform::ToNative(commandLine), dir_, env)
              : pt::RunProcessRaw(program_, platform::ToNative(commandLine), dir_, env);
    std::vector<std::string> lines;
    for (const std::string& line : c.LineList) lines.push_back(WithNonAscii(line, true));
    ExpectLines(result.Output, lines);
    EXPECT_EQ(c.ExitCode, result.ExitCode);
    ExpectLeft(c, [](const std::string& name) { return WithNonAscii(name); });
  }
};

class CommandLineTableTest : public CommandLineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CommandLineTableTest, SplitsAsTyped) {
  RunRaw(GetParam());
}

// The files of the help's example: four logs and an archive older than 90 days, a young log, and
// a file no pattern names.
const std::vector<AgedFile> kLogDirectory = {
    {"My Apps/Log/a1.log", 100},    {"My Apps/Log/a.log.bz2", 99}, {"My Apps/Log/a2.log", 95},
    {"My Apps/Log/a3.log", 94},     {"My Apps/Log/a4.log", 93},    {"My Apps/Log/new.log", 1},
    {"My Apps/Log/other.txt", 200},
};

// The example line of the program's own help, run as it stands with a real directory in place of
// D:\My Apps\Log\. Its quoted directory ends in a backslash; the quote after it still closes,
// and the options that follow stay options. -t= appended only switches the time stamps off.
TEST_F(CommandLineTest, HelpExample) {
  const pt::ProcessResult help = Run({"-h"});
  ASSERT_EQ(0, help.ExitCode);
  const std::string end(platform::kLineEnd);
  const size_t lastLine = help.Output.rfind(end, help.Output.size() - end.size() - 1);
  ASSERT_NE(std::string::npos, lastLine);
  std::string example = help.Output.substr(lastLine + end.size());
  example.resize(example.size() - end.size());
  const std::string exampleDir = "D:\\My Apps\\Log\\";
  const std::string start = programName_ + " \"-D=" + exampleDir + "\" ";
  ASSERT_EQ(0u, example.rfind(start, 0)) << example;
  const std::string tail = "\"-D={dir}My Apps\\Log\\\" " + example.substr(start.size()) + " -t=";
  RunRaw(Case("HelpExample")
             .Args({tail})
             .Files(kLogDirectory)
             .Lines({"deleting (age=100.00): {dir}My Apps\\Log\\a1.log",
                     "deleting (age=99.00): {dir}My Apps\\Log\\a.log.bz2",
                     "deleting (age=95.00): {dir}My Apps\\Log\\a2.log"})
             .Left({"My Apps/Log/a3.log", "My Apps/Log/a4.log", "My Apps/Log/new.log",
                    "My Apps/Log/other.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, CommandLineTableTest,
    ::testing::Values(
        // A backslash before the closing quote is part of the time-stamp format, and -f after
        // it is the fake option: nothing is deleted.
        Case("BackslashBeforeClosingQuote")
            .Args({"-D={dir} -p=*.log \"-t=[c] \\\" -f"})
            .Files({{"a.log", 10}})
            .Lines({"re:\\[.+\\] \\\\faked deleting \\(age=10\\.00\\): .*\\\\a\\.log"})
            .Left({"a.log"}),
        // Closing and reopening the quotes joins the pieces: the exclude name is "ab".
        Case("JoinedQuotes")
            .Args({"-t= -D={dir} -p=a* \"-x=a\"\"b\""})
            .Files({{"ab", 10}, {"abc", 10}})
            .Lines({"deleting (age=10.00): {dir}abc"})
            .Left({"ab"}),
        // An empty argument begins with no option prefix, so it is passed over without a word;
        // the fake option after it still counts.
        Case("EmptyArgument")
            .Args({"-t= -D={dir} -p=*.log \"\" -f"})
            .Files({{"a.log", 10}})
            .Lines({"faked deleting (age=10.00): {dir}a.log"})
            .Left({"a.log"}),
        Case("TabsSeparate")
            .Args({"-t=\t-D={dir}\t\t-p=*.log\t-f"})
            .Files({{"a.log", 10}})
            .Lines({"faked deleting (age=10.00): {dir}a.log"})
            .Left({"a.log"}),
        // Quotes may stand in the middle of an argument and group only what is between them.
        Case("QuotesInTheMiddle")
            .Args({"-t= -D=\"{dir}My Apps\"\\Log\\ -p=*.log -k=3 -a=90"})
            .Files(kLogDirectory)
            .Lines({"deleting (age=100.00): {dir}My Apps\\Log\\a1.log",
                    "deleting (age=95.00): {dir}My Apps\\Log\\a2.log"})
            .Left({"My Apps/Log/a.log.bz2", "My Apps/Log/a3.log", "My Apps/Log/a4.log",
                   "My Apps/Log/new.log", "My Apps/Log/other.txt"}),
        // A quote left open would take the blank and -f into one exclude name, so that the fake
        // run became a real one and "keep me.log" went: the line is refused, nothing deleted.
        Case("UnclosedQuote")
            .Args({"-t= -D={dir} -p=*.log \"-x=keep me.log -f"})
            .Files({{"keep me.log", 10}, {"old.log", 10}})
            .Lines({"Error: argument \"-x=keep me.log -f\" has no closing quote"})
            .Exit(1)
            .Left({"keep me.log", "old.log"}),
        // Windows starts the program named up to the closing quote; the -f that touches it
        // would be lost with argument 0. Refused before anything is read, -t= included.
        Case("TextGluedToProgramName")
            .Args({"\"{exe}\"-f -t= -D={dir} -p=*.log"})
            .Files({{"old.log", 10}})
            .Lines({"re:.*Error: argument \"-f\" is not separated from the program name"})
            .Exit(1)
            .Left({"old.log"}),
        Case("QuotedProgramName")
            .Args({"\"{exe}\" -t= -D={dir} -p=*.log -f"})
            .Files({{"old.log", 10}})
            .Lines({"faked deleting (age=10.00): {dir}old.log"})
            .Left({"old.log"}),
        // Arguments outside ASCII arrive without loss and name the same directory.
        Case("NonAsciiDirectory")
            .Args({"-t= \"-D={dir}{nonascii}\\\" -p=*.log"})
            .Files({{"{nonascii}/a.log", 10}})
            .Lines({"deleting (age=10.00): {dir}{nonascii}\\a.log"})),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
