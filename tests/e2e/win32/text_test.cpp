// Text outside the ANSI code page on Windows: arguments, configuration files, names on disk and
// the program's own folder reach the program without loss, so a pattern, an exclude name or a
// path names exactly what was typed. Output to a file or pipe is in the ANSI code page (1252 in
// the tests), with one '?' for each character it cannot hold and never a best-fit letter; the
// expected lines below are those bytes, written out.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

// Names in UTF-8, as the test source writes them.
const std::string kJapanese = "\u65e5\u672c";  // two characters, neither in code page 1252
const std::string kEmoji = "\U0001F600";       // one character, a surrogate pair in UTF-16
const std::string kCafe = "caf\u00e9.log";     // in code page 1252 as "caf\xe9.log"

class WindowsTextTest : public E2eCaseTest {};

TEST_P(WindowsTextTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, WindowsTextTest,
    ::testing::Values(
        // A best-fit "??.log" would match ab.log and xy.log too.
        Case("PatternOutsideTheCodePage")
            .Args({"-t=", "-D={dir}", "-p=" + kJapanese + ".log"})
            .Files({{kJapanese + ".log", 10}, {"ab.log", 10}, {"xy.log", 10}})
            .Lines({"deleting (age=10.00): {dir}??.log"})
            .Left({"ab.log", "xy.log"}),
        // One character beyond the BMP is one '?' in output, and one character for "?".
        Case("EmojiPattern")
            .Args({"-t=", "-D={dir}", "-p=" + kEmoji + ".log"})
            .Files({{kEmoji + ".log", 10}, {"ab.log", 10}, {"a.log", 10}})
            .Lines({"deleting (age=10.00): {dir}?.log"})
            .Left({"ab.log", "a.log"}),
        Case("SurrogatePairMatchedByQuestionMark")
            .Args({"-t=", "-D={dir}", "-p=?.log"})
            .Files({{kEmoji + ".log", 10}, {"ab.log", 10}})
            .Lines({"deleting (age=10.00): {dir}?.log"})
            .Left({"ab.log"}),
        // A fullwidth asterisk is a character like any other, not a wildcard.
        Case("FullwidthAsterisk")
            .Args({"-t=", "-D={dir}", "-p=a\uff0a.log"})
            .Files({{"ab.log", 10}, {"ac.log", 10}, {"a\u00e9.log", 10}})
            .Left({"ab.log", "ac.log", "a\u00e9.log"}),
        // U+2215 DIVISION SLASH is no separator: the directory does not exist.
        Case("DivisionSlashInDirectory")
            .Args({"-t=", "-D={dir}logs\u2215..\u2215important", "-p=*.log"})
            .Files({{"important/precious.log", 10}, {"logs/a.log", 10}})
            .Lines({"Error: file object \"{dir}logs?..?important\" does not exist"})
            .Exit(1)
            .Left({"important/precious.log", "logs/a.log"}),
        Case("FullwidthLetterInDirectory")
            .Args({"-t=", "-D={dir}\uff574", "-p=*.log"})
            .Files({{"w4/old.log", 10}})
            .Lines({"Error: file object \"{dir}?4\" does not exist"})
            .Exit(1)
            .Left({"w4/old.log"}),
        // The configuration file named is the one read, with its fake mode.
        Case("FullwidthLetterInConfFile")
            .Args({"-t=", "-D={dir}", "-c={dir}t\\\uff53afe.conf"})
            .Texts({{"t/safe.conf", {"-p=*.log"}}, {"t/\uff53afe.conf", {"-f", "-p=*.log"}}})
            .Files({{"old.log", 10}})
            .Lines({"faked deleting (age=10.00): {dir}old.log"})
            .Left({"old.log"}),
        // Pattern and exclude name outside the code page, from the command line and from a UTF-8
        // configuration file alike.
        Case("PatternAndExcludeOnTheCommandLine")
            .Args({"-t=", "-D={dir}", "-p=" + kJapanese + "*.log", "-x=" + kJapanese + "1.log"})
            .Files({{kJapanese + "1.log", 10}, {kJapanese + "2.log", 10}, {"ab.log", 10}})
            .Lines({"deleting (age=10.00): {dir}??2.log"})
            .Left({kJapanese + "1.log", "ab.log"}),
        Case("PatternAndExcludeInAUtf8ConfFile")
            .Args({"-t=", "-D={dir}", "-c={dir}k.conf"})
            .Texts({{"k.conf", {"-p=" + kJapanese + "*.log", "-x=" + kJapanese + "1.log"}}})
            .Files({{kJapanese + "1.log", 10}, {kJapanese + "2.log", 10}, {"ab.log", 10}})
            .Lines({"deleting (age=10.00): {dir}??2.log"})
            .Left({kJapanese + "1.log", "ab.log"}),
        // NTFS holds "\u00c9T\u00c9.log" and "\u00e9t\u00e9.log" as one name: the exclude name
        // folds every letter, as patterns do, from the command line and from a configuration file.
        Case("ExcludeFoldsEveryLetter")
            .Args({"-t=", "-D={dir}", "-p=*.log", "-x=\u00c9T\u00c9.log", "-c={dir}k.conf"})
            .Texts({{"k.conf", {"-x=\u00c4RGER.LOG"}}})
            .Files({{"\u00e9t\u00e9.log", 10}, {"\u00e4rger.log", 10}, {"old.log", 10}})
            .Lines({"deleting (age=10.00): {dir}old.log"})
            .Left({"\u00e9t\u00e9.log", "\u00e4rger.log"}),
        // A configuration file that is not UTF-8 is read in the ANSI code page: 0xE9 is U+00E9.
        Case("CodePageConfFile")
            .Args({"-t=", "-D={dir}", "-c={dir}k.conf"})
            .Texts({{"k.conf", {"-p=*.log", "-x=caf\xe9.log"}}})
            .Files({{kCafe, 10}, {"old.log", 10}})
            .Lines({"deleting (age=10.00): {dir}old.log"})
            .Left({kCafe}),
        // Characters that break lines for some reader are '?' in every line; the files go by
        // their real names.
        Case("LineBreakingCharactersInNames")
            .Args({"-t=", "-D={dir}", "-p=x*.log"})
            .Files({{"x\u2028y.log", 10}, {"x\u0085z.log", 11}, {"x\u2029\u009bw.log", 12}})
            .Lines({"deleting (age=12.00): {dir}x??w.log", "deleting (age=11.00): {dir}x?z.log",
                    "deleting (age=10.00): {dir}x?y.log"}),
        // The log file keeps its encoding: code-page bytes.
        Case("LogFileInTheCodePage")
            .Args({"-t=", "-D={dir}", "-p=*.log", "-l={dir}run.txt"})
            .Files({{kCafe, 10}, {kJapanese + ".log", 10}})
            .Outputs({{"run.txt",
                       {"deleting (age=10.00): {dir}caf\xe9.log",
                        "deleting (age=10.00): {dir}??.log"}}})),
    CaseName);

// The program in a folder whose name the code page cannot hold: it finds its help, its default
// configuration file and its default directory there.
TEST_F(E2eTest, ProgramInAFolderOutsideTheCodePage) {
  const std::string folder = kJapanese + "/";
  UseCopiedProgram(folder + "Kestrove.exe");
  MakeTextFile(folder + "Kestrove.conf", {"-t=", "-f", "-p=*.log"});
  MakeAgedFile(folder + "old.log", 10);
  ASSERT_FALSE(HasFatalFailure());
  const pt::ProcessResult run = Run({});
  ExpectLines(run.Output, {"faked deleting (age=10.00): {dir}??\\old.log"});
  EXPECT_EQ(0, run.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf(folder + "old.log")));
  const pt::ProcessResult help = Run({"-h"});
  ExpectLines(help.Output, HelpLines("Kestrove.exe"));
  EXPECT_EQ(0, help.ExitCode);
}

}  // namespace
}  // namespace kestrove::e2e
