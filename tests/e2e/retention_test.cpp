// Retention beyond whole days, run as the program: the refused values with their exact
// messages, ages with units on real files, and the size cap with and without -a, with the keep
// count binding, checked on the disk.
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

Case Refused(const std::string& name, std::vector<std::string> args, const std::string& line) {
  args.insert(args.begin(), "-t=");
  args.push_back("-p=*.log");
  args.push_back("-D={dir}");
  return Case(name)
      .Args(std::move(args))
      .Files({{"a.log", 400}})
      .Lines({line})
      .Exit(1)
      .Left({"a.log"});
}

// The lines of `output`, without their line ends.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : output) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  return lines;
}

std::string AgeError(const std::string& value, const std::string& option = "-a") {
  return "Error: invalid value \"" + value + "\" for option " + option;
}

class RetentionRefusalTest : public E2eCaseTest {};

TEST_P(RetentionRefusalTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, RetentionRefusalTest,
    Rows({
        Refused("AgeFraction", {"-a=1.5h"}, AgeError("1.5h")),
        Refused("AgeUnitAlone", {"-a=h"}, AgeError("h")),
        Refused("AgeUnknownUnit", {"-a=3x"}, AgeError("3x")),
        Refused("AgeNegativeWithUnit", {"-a=-1h"}, AgeError("-1h")),
        Refused("AgeBlankBeforeUnit", {"-a=3 h"}, AgeError("3 h")),
        Refused("AgeUpperCaseUnit", {"-a=36H"}, AgeError("36H")),
        Refused("AgeMonths", {"-a=3M"}, AgeError("3M")),
        Refused("AgePastTheLargest", {"-a=2147483648"}, AgeError("2147483648")),
        Refused("AgeHoursPastTheLargest", {"--AgeMin=51539607529h"},
                AgeError("51539607529h", "--AgeMin")),
        // A blank inside the value is no blank at its end: shown as given.
        Refused("AgeBlankInside", {"-a=3 0"}, AgeError("3 0")),
        // Windows writes the no-break space in the ANSI code page.
        Refused("AgeNoBreakSpace", {"-a=30\xc2\xa0"}, AgeError("30\xc2\xa0"))
            .Only(Builds::kPosixOnly),
        Refused("MaxSizePercent", {"--max-size=10%"}, AgeError("10%", "--max-size")),
        Refused("MaxSizeFraction", {"--max-size=1.5G"}, AgeError("1.5G", "--max-size")),
        Refused("MaxSizeUnitWord", {"--max-size=10GB"}, AgeError("10GB", "--max-size")),
        Refused("MaxSizeNegative", {"--max-size=-1"}, AgeError("-1", "--max-size")),
        Refused("MaxSizeBlankInside", {"--max-size=10 G"}, AgeError("10 G", "--max-size")),
        Refused("MaxSizePastTheLargest", {"--max-size=8388608T"},
                AgeError("8388608T", "--max-size")),
        Refused("MinFreePastAll", {"--min-free=101%"}, AgeError("101%", "--min-free")),
        Refused("MinFreeWord", {"--min-free=half"}, AgeError("half", "--min-free")),
        Refused("MinFreeEmptyPercent", {"--min-free=%"}, AgeError("%", "--min-free")),
        Refused("MaxSizeEmpty", {"--max-size="}, "Error: option \"max-size\" requires a value"),
    }),
    CaseName);

// Five files of 1000 bytes, 10 to 2 days old (old, a, b, c, d), each run on a fresh copy.
class RetentionRunE2eTest : public E2eTest {
 protected:
  void MakeFiles() {
    const double ages[] = {10, 8, 6, 4, 2};
    for (int i = 0; i < 5; ++i) {
      const NativeString path = PathOf(names_[static_cast<size_t>(i)]);
      ASSERT_TRUE(pt::WriteTextFile(path, std::string(1000, 'x')));
      const auto now = static_cast<long double>(pt::FileTimeNow());
      const auto time = now - static_cast<long double>(ages[i]) * pt::kTicksPerDay;
      ASSERT_TRUE(pt::SetLastWriteTime(path, static_cast<platform::FileTime>(time)));
    }
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const std::string& name : names_) {
      if (pt::PathExists(PathOf(name))) left.push_back(name);
    }
    return left;
  }

  const std::vector<std::string> names_ = {"old.log", "a.log", "b.log", "c.log", "d.log"};
};

TEST_F(RetentionRunE2eTest, MaxSizeWithAndWithoutAge) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::vector<std::string> left;
  };
  const std::string d = "deleting (age=";
  const Row rows[] = {
      {"CapAlone",
       {"--max-size=2500"},
       {d + "10.00): {dir}old.log", d + "8.00): {dir}a.log", d + "6.00): {dir}b.log"},
       {"c.log", "d.log"}},
      // Without -a a size rule alone decides: the default age 0 would take every file.
      {"CapNotReached", {"--max-size=10K"}, {}, names_},
      {"AgeAndCap",
       {"--max-size=2K", "-a=9d", "-v=3"},
       {"1 files are older than 9 days", "2 more files go for --max-size=2K",
        d + "10.00): {dir}old.log", d + "8.00): {dir}a.log", d + "6.00): {dir}b.log"},
       {"c.log", "d.log"}},
      {"AgeInHours",
       {"-a=150h"},
       {d + "10.00): {dir}old.log", d + "8.00): {dir}a.log"},
       {"b.log", "c.log", "d.log"}},
      {"KeepBinds",
       {"--max-size=0", "-k=2"},
       {d + "10.00): {dir}old.log", d + "8.00): {dir}a.log", d + "6.00): {dir}b.log"},
       {"c.log", "d.log"}},
      {"KeepBindsAgeAndCap",
       {"--max-size=1K", "-a=3d", "-k=4"},
       {d + "10.00): {dir}old.log"},
       {"a.log", "b.log", "c.log", "d.log"}},
      // The free space of the real volume, read through the directory: 0 is always met, the
      // whole volume never.
      {"MinFreeMet", {"--min-free=0"}, {}, names_},
      {"MinFreeNeverMet",
       {"--min-free=100%", "-k=2"},
       {d + "10.00): {dir}old.log", d + "8.00): {dir}a.log", d + "6.00): {dir}b.log"},
       {"c.log", "d.log"}},
      {"Fake",
       {"--max-size=2500", "-f"},
       {"faked " + d + "10.00): {dir}old.log", "faked " + d + "8.00): {dir}a.log",
        "faked " + d + "6.00): {dir}b.log"},
       names_},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MakeFiles();
    std::vector<std::string> args = {"-t=", "-p=*.log", "-D={dir}"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const pt::ProcessResult result = Run(args);
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    std::vector<std::string> lines;
    // At level 3 only the lines of the rules and the deletions are compared.
    for (const std::string& line : OutputLines(result.Output)) {
      if (line.find("older than") != std::string::npos ||
          line.find("more files go") != std::string::npos ||
          line.find("deleting (") != std::string::npos) {
        lines.push_back(line);
      }
    }
    std::vector<std::string> want;
    for (const std::string& line : row.lines) want.push_back(Expand(line));
    EXPECT_EQ(lines, want) << result.Output;
    EXPECT_EQ(Left(), row.left);
    for (const std::string& name : names_) pt::RemoveFile(PathOf(name));
  }
}

}  // namespace
}  // namespace kestrove::e2e
