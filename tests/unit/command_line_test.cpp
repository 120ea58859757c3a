// The Windows command-line rule: blanks and tabs separate, double quotes group and are removed,
// a backslash is an ordinary character; a quote left open and text glued to the program's quoted
// name are faults. Pure, so it is tested on both builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_util.h"

namespace kestrove {
namespace {

using testing::N;

TEST(SplitCommandLine, SimpleRule) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  };
  for (const Case& c : {
           // A quoted directory that ends in a backslash keeps it, and the quote still closes.
           Case{"Kestrove.exe \"-D=D:\\My Apps\\Log\\\" -p=*.log -a=90",
                {"Kestrove.exe", "-D=D:\\My Apps\\Log\\", "-p=*.log", "-a=90"}},
           Case{"k \"-t=[c] \\\" -f", {"k", "-t=[c] \\", "-f"}},
           // Closing and reopening quotes joins the pieces.
           Case{"k \"-x=a\"\"b\"", {"k", "-x=ab"}},
           Case{"k -D=\"C:\\a b\"\\c", {"k", "-D=C:\\a b\\c"}},
           // Quotes with nothing between them still make an argument, an empty one.
           Case{"k \"\" -f", {"k", "", "-f"}},
           Case{"k \"\"\"\"", {"k", ""}},
           Case{"k\t-a=1\t \t-f", {"k", "-a=1", "-f"}},
           Case{"  k   a  ", {"k", "a"}},
           Case{"k \\\\server\\share\\ x\\\\", {"k", "\\\\server\\share\\", "x\\\\"}},
           Case{"\"C:\\Program Files\\K.exe\" -h", {"C:\\Program Files\\K.exe", "-h"}},
           Case{"k a\"\"b \"c\"d", {"k", "ab", "cd"}},
           // Other white space is no separator.
           Case{"k a\nb", {"k", "a\nb"}},
           Case{"", {}},
           Case{" \t ", {}},
       }) {
    std::vector<platform::NativeString> want;
    for (const std::string& argument : c.arguments) want.push_back(N(argument));
    const platform::SplitLine split = platform::SplitCommandLine(N(c.line));
    EXPECT_EQ(split.Arguments, want) << c.line;
    EXPECT_EQ(split.Fault, platform::CommandLineFault::kNone) << c.line;
  }
}

// A line that would swallow or lose an argument comes back with its fault and the text to show;
// the arguments before the fault are still split, and an argument lost to a fault is not among
// them.
TEST(SplitCommandLine, Faults) {
  using Fault = platform::CommandLineFault;
  struct Case {
    const char* line;
    Fault fault;
    std::string text;
    std::vector<std::string> arguments;
  };
  for (const Case& c : {
           // The quote left open would take the blank and -f into the exclude name.
           Case{"k -p=*.log \"-x=keep me.log -f",
                Fault::kUnclosedQuote,
                "-x=keep me.log -f",
                {"k", "-p=*.log"}},
           Case{"k \"-t=a  b\t", Fault::kUnclosedQuote, "-t=a  b\t", {"k"}},
           // Closed and opened again: the third quote is the one left open.
           Case{"k \"-x=a\"\"b", Fault::kUnclosedQuote, "-x=ab", {"k"}},
           Case{"k -f \"", Fault::kUnclosedQuote, "", {"k", "-f"}},
           Case{"k -f -x=a\"b c", Fault::kUnclosedQuote, "-x=ab c", {"k", "-f"}},
           // The program's name ends at its closing quote, as Windows starts it.
           Case{"\"C:\\Tools\\Kestrove.exe\"-f",
                Fault::kJoinedToProgramName,
                "-f",
                {"C:\\Tools\\Kestrove.exe"}},
           Case{"\"C:\\Tools\\Kestrove.exe\"-f\t-p=*.log",
                Fault::kJoinedToProgramName,
                "-f",
                {"C:\\Tools\\Kestrove.exe", "-p=*.log"}},
           Case{"  \"C:\\Program Files\\K.exe\"\\x.exe -h",
                Fault::kJoinedToProgramName,
                "\\x.exe",
                {"C:\\Program Files\\K.exe", "-h"}},
           // The first fault is the one reported.
           Case{"\"k\"-f \"-x=a", Fault::kJoinedToProgramName, "-f", {"k"}},
           // A program name whose quote stays open is an argument like any other.
           Case{"\"C:\\Tools\\Kestrove.exe -f",
                Fault::kUnclosedQuote,
                "C:\\Tools\\Kestrove.exe -f",
                {}},
       }) {
    SCOPED_TRACE(c.line);
    const platform::SplitLine split = platform::SplitCommandLine(N(c.line));
    EXPECT_EQ(split.Fault, c.fault);
    EXPECT_EQ(split.FaultText, N(c.text));
    std::vector<platform::NativeString> want;
    for (const std::string& argument : c.arguments) want.push_back(N(argument));
    EXPECT_EQ(split.Arguments, want);
  }
}

}  // namespace
}  // namespace kestrove
