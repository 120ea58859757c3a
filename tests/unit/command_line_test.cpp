// The Windows command-line rule: blanks and tabs separate, double quotes group and are removed,
// a backslash is an ordinary character. Pure, so it is tested on both builds.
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
           // A quote left open runs to the end of the line.
           Case{"k \"-t=a  b", {"k", "-t=a  b"}},
           Case{"\"C:\\Program Files\\K.exe\" -h", {"C:\\Program Files\\K.exe", "-h"}},
           Case{"k a\"\"b \"c\"d", {"k", "ab", "cd"}},
           // Other white space is no separator.
           Case{"k a\nb", {"k", "a\nb"}},
           Case{"", {}},
           Case{" \t ", {}},
       }) {
    std::vector<platform::NativeString> want;
    for (const std::string& argument : c.arguments) want.push_back(N(argument));
    EXPECT_EQ(platform::SplitCommandLine(N(c.line)), want) << c.line;
  }
}

}  // namespace
}  // namespace kestrove
