// Characters that cannot be seen must not change the cleanup: a blank at either end of a pattern
// or an exclude name, a control character inside one, a comment after a value in a configuration
// file and an empty working directory are refused (one "Error:" line, exit code 1, nothing
// deleted); and no message shows user text or disk names with a character that breaks its line or
// reaches the terminal as a command.
#include <algorithm>
#include <ios>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

// Two old files that a run of -p=*.log -a=1 deletes unless keep.log is excluded, and a young one.
const std::vector<AgedFile> kFiles = {{"old.log", 100}, {"keep.log", 100}, {"new.log", 0.1}};
const std::vector<std::string> kAll = {"old.log", "keep.log", "new.log"};

// The UTF-8 form of the code point `c`.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

// How a message shows the code point `c`: control characters and the two Unicode line breaks as
// '?'; anything else as it is on POSIX, and on Windows, whose output to a pipe is in the ANSI code
// page (1252 in the tests), as that page holds it: U+00A0 is 0xA0 there, and the other blanks of
// the list have no place in it.
std::string Shown(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029) return "?";
  if (!platform::kWindowsPaths || c < 0x80) return Utf8(c);
  return c == 0xa0 ? "\xa0" : "?";
}

// The blanks that may not begin or end a pattern or exclude name.
std::vector<char32_t> AllBlanks() {
  std::vector<char32_t> blanks = {U' ',   U'\t',  U'\r',  U'\n',  U'\v',  U'\f',  0x85,  0xa0,
                                  0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff};
  for (char32_t c = 0x2000; c <= 0x200a; ++c) blanks.push_back(c);
  return blanks;
}

// Runs the program with one pattern or exclude value that must be refused, and checks the one
// line, the exit code and that every file is left.
class HiddenTextTest : public E2eTest {
 protected:
  // Where the value stands.
  enum class Source { kCommandLine, kConfFile };

  // Gives `value` to -x (after -p=*.log) or to -p, on the command line by the short names or in a
  // configuration file by the long names, and expects `Error: invalid value "SHOWN" for option
  // NAME`, NAME as the entry named the option. Without the refusal the exclude would protect
  // nothing (keep.log deleted, exit 0) and the pattern would match nothing (exit 0).
  void ExpectValueRefused(bool exclude, Source source, const std::string& value,
                          const std::string& shown) {
    const bool inConf = source == Source::kConfFile;
    const std::string option =
        inConf ? (exclude ? "--exclude" : "--pattern") : (exclude ? "-x" : "-p");
    std::vector<std::string> entries;
    if (exclude) entries.push_back(inConf ? "--pattern=*.log" : "-p=*.log");
    entries.push_back(option + "=" + value);
    std::vector<std::string> args = {"-t=", "-D={dir}", "-a=1"};
    if (inConf) {
      MakeTextFile("k.conf", entries);
      args.push_back("-c={dir}k.conf");
    } else {
      args.insert(args.end(), entries.begin(), entries.end());
    }
    SCOPED_TRACE(option + "=" + shown + (inConf ? " in a configuration file" : ""));
    for (const AgedFile& f : kFiles) MakeAgedFile(f.Name, f.AgeDays);
    const pt::ProcessResult result = Run(args);
    ExpectLines(result.Output, {"Error: invalid value \"" + shown + "\" for option " + option});
    EXPECT_EQ(1, result.ExitCode);
    for (const std::string& name : kAll) EXPECT_TRUE(pt::PathExists(PathOf(name))) << name;
  }

  // The sources a character can stand in: a configuration file cannot hold CR or LF inside a line
  // (they end it, and the value simply ends before them).
  static std::vector<Source> SourcesFor(char32_t c) {
    if (c == U'\r' || c == U'\n') return {Source::kCommandLine};
    return {Source::kCommandLine, Source::kConfFile};
  }
};

// Every blank of the list, before and after the value, of -x and of -p, on the command line and in
// a configuration file.
TEST_F(HiddenTextTest, BlankAtEitherEndOfPatternOrExcludeIsRefused) {
  for (const char32_t blank : AllBlanks()) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(blank));
    for (const bool exclude : {true, false}) {
      const std::string bare = exclude ? "keep.log" : "*.log";
      for (const Source source : SourcesFor(blank)) {
        ExpectValueRefused(exclude, source, Utf8(blank) + bare, Shown(blank) + bare);
        ExpectValueRefused(exclude, source, bare + Utf8(blank), bare + Shown(blank));
      }
    }
  }
}

// A control character anywhere in a pattern or exclude name (a line end inside a quoted value):
// refused, the character shown as '?'.
TEST_F(HiddenTextTest, ControlCharacterInPatternOrExcludeIsRefused) {
  const char32_t controls[] = {0x01, U'\t', U'\n', U'\r', 0x1b, 0x1f, 0x7f, 0x80, 0x85, 0x9f};
  for (const char32_t control : controls) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(control));
    for (const Source source : SourcesFor(control)) {
      ExpectValueRefused(true, source, "keep.log" + Utf8(control) + "new.log", "keep.log?new.log");
      ExpectValueRefused(false, source, "*" + Utf8(control) + ".log", "*?.log");
    }
  }
}

// A row that must be refused with `line`, its files all left.
Case Refused(const std::string& name, std::vector<std::string> args, const std::string& line) {
  args.insert(args.begin(), "-t=");
  return Case(name).Args(std::move(args)).Files(kFiles).Lines({line}).Exit(1).Left(kAll);
}

// The same with a configuration file k.conf of `lines`, named by -c.
Case RefusedConf(const std::string& name, std::vector<std::string> lines, const std::string& line) {
  return Refused(name, {"-D={dir}", "-a=1", "-c={dir}k.conf"}, line)
      .Texts({{"k.conf", std::move(lines)}});
}

const char* const kCommentTail =
    "\" of conffile \"{dir}k.conf\" has a comment after its value; put comments on lines of their "
    "own";

class HiddenTextRowTest : public E2eCaseTest {};

TEST_P(HiddenTextRowTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, HiddenTextRowTest,
    Rows({
        // A comment after a value in a configuration file: the line as read, without its
        // leading blanks.
        RefusedConf("ExcludeWithComment", {"-p=*.log", "--exclude=keep.log # the live log"},
                    "Error: line \"--exclude=keep.log # the live log" + std::string(kCommentTail)),
        RefusedConf("PatternWithComment", {"--pattern=*.log ; app logs"},
                    "Error: line \"--pattern=*.log ; app logs" + std::string(kCommentTail)),
        RefusedConf("CommentAfterTabOnIndentedLine", {"-p=*.log", "  \t-x=keep.log\t#x"},
                    "Error: line \"-x=keep.log?#x" + std::string(kCommentTail)),
        RefusedConf("CommentAfterNoBreakSpace", {"-p=*.log", "-x=keep.log\xc2\xa0;x"},
                    "Error: line \"-x=keep.log" + Shown(0xa0) + ";x" + kCommentTail),
        RefusedConf("CommentAfterIdeographicSpace", {"-p=*.log", "-x=keep.log\xe3\x80\x80#"},
                    "Error: line \"-x=keep.log" + Shown(0x3000) + "#" + kCommentTail),
        // The comment is found before the blank at the start of the value.
        RefusedConf("BlanksAroundEqualsAndComment", {"--pattern = *.log # app logs"},
                    "Error: line \"--pattern = *.log # app logs" + std::string(kCommentTail)),
        // Blanks around "=" in a configuration file: the value begins with a blank.
        RefusedConf("BlanksAroundEquals", {"--pattern = *.log"},
                    "Error: invalid value \" *.log\" for option --pattern"),
        RefusedConf("BlanksAroundEqualsOfExclude", {"-p=*.log", "--exclude = keep.log"},
                    "Error: invalid value \" keep.log\" for option --exclude"),
        // A "#" or ";" without a blank before it is part of the name.
        Case("HashInsideExcludeName")
            .Args({"-t=", "-D={dir}", "-a=1", "-c={dir}k.conf"})
            .Texts({{"k.conf", {"-p=*.log", "-x=keep#1.log", "-x=keep;2.log"}}})
            .Files({{"old.log", 100}, {"keep#1.log", 100}, {"keep;2.log", 100}})
            .Lines({"deleting (age=100.00): {dir}old.log"})
            .Left({"keep#1.log", "keep;2.log"}),
        // On the command line nothing is a comment: " #" is part of the name.
        Case("HashAfterBlankOnCommandLine")
            .Args({"-t=", "-D={dir}", "-a=1", "-p=*.log", "-x=a #1.log"})
            .Files({{"old.log", 100}, {"a #1.log", 100}})
            .Lines({"deleting (age=100.00): {dir}old.log"})
            .Left({"a #1.log"}),

        // An empty working directory would clean wherever the run was started (the scratch
        // directory here, where the files are).
        Refused("EmptyDirectoryValue", {"-D=", "-a=1", "-p=*.log"},
                "Error: option \"D\" requires a value"),
        Refused("DirectoryWithoutValue", {"-D", "-a=1", "-p=*.log"},
                "Error: option \"D\" requires a value"),
        Refused("EmptyLongDirectoryValue", {"--directory=", "-a=1", "-p=*.log"},
                "Error: option \"directory\" requires a value"),
        Refused("EmptyDirectoryNameAsWritten", {"--DIRECTORY=", "-a=1", "-p=*.log"},
                "Error: option \"DIRECTORY\" requires a value"),
        Refused("EmptyDirectoryInConfFile", {"-c={dir}k.conf", "-a=1", "-p=*.log"},
                "Error: option \"D\" requires a value")
            .Texts({{"k.conf", {"-D="}}}),

        // Messages show what the user typed with its control characters as '?': none starts a
        // new line or reaches the terminal as a command.
        Refused("InvalidIntegerWithLineEnd", {"-D={dir}", "-p=*.log", "-a=1\n2"},
                "Error: invalid value \"1?2\" for option -a"),
        Refused("InvalidIntegerWithEscape", {"-D={dir}", "-p=*.log", "-a=1", "-k=\x1b[2J3"},
                "Error: invalid value \"?[2J3\" for option -k"),
        Refused("InvalidBooleanWithEscape", {"-D={dir}", "-p=*.log", "--fake=\x1b]0;x\x07"},
                "Error: invalid value \"?]0;x?\" for option --fake"),
        Refused("InvalidIntegerWithLineSeparator", {"-D={dir}", "-p=*.log", "-a=1\xe2\x80\xa8"},
                "Error: invalid value \"1?\" for option -a"),
        Refused("InvalidIntegerWithNextLine",
                {"-D={dir}", "-p=*.log",
                 "-a=\xc2\x85"
                 "1"},
                "Error: invalid value \"?1\" for option -a"),
        Refused("InvalidIntegerWithStrayByte", {"-D={dir}", "-p=*.log", "-a=1\xff"},
                "Error: invalid value \"1?\" for option -a"),
        Refused("UnknownOptionWithEscape",
                {"-D={dir}", "-p=*.log",
                 "--ke\x1b"
                 "ep=3"},
                "Error: unknown option \"ke?ep\""),
        Refused("MissingDirectoryWithLineEnd", {"-p=*.log", "-D={dir}no\nsuch"},
                "Error: file object \"{dir}no?such\" does not exist"),
        Refused("MissingConfFileWithEscape", {"-p=*.log", "-c={dir}no\x1bsuch.conf"},
                "Error: file object \"{dir}no?such.conf\" does not exist"),
        RefusedConf("ConfLineWithEscape", {"-p=*.log", "keep=\x1b[3"},
                    "Error: line \"keep=?[3\" of conffile \"{dir}k.conf\" is not an option"),
        // A time stamp format is shown in every line: its control characters too are '?'.
        Case("TimeStampFormatWithEscape")
            .Args({"-t=|\x1b[7|", "-D={dir}", "-a=1", "-p=old.log"})
            .Files(kFiles)
            .Lines({"|?[7|deleting (age=100.00): {dir}old.log"})
            .Left({"keep.log", "new.log"}),
        // Names of configuration files that the disk holds (POSIX names may hold any byte but
        // "/").
        Refused("ConfFileNameWithLineEndNotText", {"-D={dir}", "-p=*.log", "-c={dir}k\n.conf"},
                "Error: conffile \"{dir}k?.conf\" is not a text file")
            .Only(Builds::kPosixOnly)
            .Texts({{"k\n.conf", {"\xff\xfe-f"}}}),
        Refused("ConfFileNameWithEscapeNamedTwice",
                {"-D={dir}", "-p=*.log", "-c={dir}k\x1b.conf", "-c={dir}k\x1b.conf"},
                "Error: Recursive conffile definition to \"{dir}k?.conf\" detected (last "
                "definition was in \"(Commandline)\")")
            .Only(Builds::kPosixOnly)
            .Texts({{"k\x1b.conf", {"-f"}}}),
        Refused("LineOfConfFileNameWithEscape", {"-D={dir}", "-c={dir}k\x1b.conf"},
                "Error: line \"keep=3\" of conffile \"{dir}k?.conf\" is not an option")
            .Only(Builds::kPosixOnly)
            .Texts({{"k\x1b.conf", {"-p=*.log", "keep=3"}}}),
    }),
    CaseName);

// The option dump and the level-3 lines show a working directory whose name holds a line end, an
// escape and a line separator with '?' for each, one line per line; the run itself works on the
// real directory.
TEST_F(HiddenTextTest, DumpAndScanLinesShowDirectoryNameSafely) {
  const std::string name = platform::kWindowsPaths ? "a\xe2\x80\xa8"
                                                     "b\xc2\x85"
                                                     "c"
                                                   : "a\nb\x1b[2Jc\xe2\x80\xa8";
  const std::string shown = platform::kWindowsPaths ? "a?b?c" : "a?b?[2Jc?";
  MakeAgedFile(name + "/old.log", 100);
  MakeAgedFile(name + "/keep.log", 100);
  const std::string dir = "{dir}" + name + "{/}";
  const std::string dirShown = "{dir}" + shown + "{/}";
  const pt::ProcessResult result =
      Run({"-t=", "-v=3", "-a=1", "-p=*.log", "-x=keep.log", "-D=" + dir});
  EXPECT_EQ(0, result.ExitCode);
  EXPECT_FALSE(pt::PathExists(PathOf(name + "/old.log")));
  EXPECT_TRUE(pt::PathExists(PathOf(name + "/keep.log")));
  const std::string lineEnd(platform::kLineEnd);
  std::vector<std::string> lines;
  for (size_t start = 0; start < result.Output.size();) {
    size_t stop = result.Output.find(lineEnd, start);
    if (stop == std::string::npos) stop = result.Output.size();
    lines.push_back(result.Output.substr(start, stop - start));
    start = stop + lineEnd.size();
  }
  for (const std::string& line : lines) {
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "control character in: " << line;
    }
    EXPECT_EQ(line.find("\xe2\x80\xa8"), std::string::npos) << line;
  }
  const std::vector<std::string> expected = {
      "6=\"-D=" + dirShown + "\"",
      "starting pattern search loop in directory " + dirShown + ":",
      "scanning directory \"" + dirShown + "\" with pattern \"*.log\":",
      "found total 1 matching files in directory " + dirShown,
      "deleting (age=100.00): " + dirShown + "old.log",
  };
  for (const std::string& want : expected) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), Expand(want)), lines.end())
        << "missing line " << Expand(want) << "\nwhole output:\n"
        << result.Output;
  }
}

}  // namespace
}  // namespace kestrove::e2e
