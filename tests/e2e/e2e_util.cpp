/*
 * Sets up, runs and checks end-to-end runs of the program. SetUp makes a scratch directory and
 * records the built program's file name and directory. The Make helpers lay out files there, and
 * Run expands placeholders and starts the program in that directory with a fixed locale and time
 * zone. ExpectLines then compares the output line by line. RunCase ties these together for one row
 * in a fixed order: files, texts, optional copy, Before hook, optional unprivileged wrapping, run,
 * After hook, then the checks. UseCopiedProgram replaces the program fields, so {prog} and
 * {progdir} name the copy from then on.
 */
#include "e2e/e2e_util.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

namespace kestrove::e2e {
namespace pt = platform::testing;

namespace {

// Held as a std::string so it can be appended to lines and its size used when splitting.
const std::string kLineEnd(platform::kLineEnd);

// The first lines of help and version: the version and release date the build defines.
const char* const kVersionLine = "Kestrove " KESTROVE_E2E_VERSION;
const char* const kReleaseDateLine = "Release date " KESTROVE_E2E_RELEASE_DATE;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not replaced again and cannot loop.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Every line gets a line end, the last one included; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kLineEnd;
  return text;
}

// Splits at the platform's line end; text after the last line end becomes a last line marked
// as unterminated, so that a missing or wrong line end shows as a difference.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty text gives no lines, and a text ending in a line end gives no trailing empty line; on
  // POSIX "a\nb" gives {"a", "b<no line end>"}.
  while (start < text.size()) {
    const size_t stop = text.find(kLineEnd, start);
    if (stop == std::string::npos) {
      lines.push_back(text.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(start, stop - start));
    start = stop + kLineEnd.size();
  }
  return lines;
}

std::string DirectoryOf(const std::string& path) {
  // The directory keeps its trailing separator, and a path without a separator has an empty
  // directory, so FileNameOf returns the whole path; "/x/bin/cleanup" gives "/x/bin/" and
  // "cleanup".
  const size_t at = path.find_last_of(platform::kPathSeparator);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string FileNameOf(const std::string& path) {
  return path.substr(DirectoryOf(path).size());
}

}  // namespace

bool RunsOnThisBuild(Builds builds) {
  switch (builds) {
    case Builds::kWindowsOnly: return platform::kWindowsPaths;
    case Builds::kPosixOnly: return !platform::kWindowsPaths;
    case Builds::kBoth: break;
  }
  // Reached for kBoth only, since both other cases return from the switch.
  return true;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.Name;
}

std::string CopiedProgramName() {
  return platform::kWindowsPaths ? "cleanup.exe" : "cleanup";
}

std::vector<std::string> HelpLines(const std::string& program, const ExampleNames& names) {
  // The example directory holds a space, which is why the example line below quotes the directory
  // option.
  const std::string exampleDir =
      platform::kWindowsPaths ? "D:\\My Apps\\Log\\" : "/var/log/my app/";
  return {
      kVersionLine,
      kReleaseDateLine,
      KESTROVE_E2E_COPYRIGHT,
      "Delete all files matching the given pattern and the age, but keep at least the",
      "given number of youngest files.",
      "Syntax: " + program + " <pattern option> [other options]",
      "Possible options:",
      "-a|--AgeMin=<age>",
      "  Minimum age in days, or with a unit min, h, d or w (36h). If not given, 0 is",
      "  assumed, or no age rule with --max-size or --min-free.",
      "-D|--directory=<an existing directory>",
      "  Directory to work in. If option is not given, the program's directory is",
      "  used.",
      "-f|--fake[=<true|1|false|0>]",
      "  Do not really delete, just show what would be deleted.",
      "-h|-?|--help",
      "  Shows the help and quits.",
      "-c|--conffile=<an existing file>",
      "  Filename for an additional configuration file. PROGRAMNAME.CONF in program",
      "  directory is always read first.",
      "-k|--keep=<0...2147483647>",
      "  Keep at least this number of objects. If not given, 0 is assumed.",
      "-l|--logfile=[any file name]",
      "  Append output to file LOGFILE.",
      "-p|--pattern=<a non empty string>",
      "  Pattern for the file names to treat. At least once required.",
      "-t|--timestampformat=[any string]",
      "  Format for time stamp. Default is \"c \". See docs for more info.",
      "-v|--verbose=<0...255>",
      "  Set the verbose level. If not given, 1 is assumed (0=no output except",
      "  errors).",
      "-V|--version[=<true|1|false|0>]",
      "  Print the version of this program and quit.",
      "-x|--exclude=<a non empty string>",
      "  Exclude this file. May occur multiple times.",
      "--json[=<true|1|false|0>]",
      "  Write JSON Lines to standard output instead of text lines.",
      "-r|--recurse[=<true|1|false|0>]",
      "  Also clean every subdirectory of the working directory.",
      "--max-depth=<0...255>",
      "  How many levels of subdirectories -r enters; 0 enters none.",
      "--keep-scope=<a non empty string>",
      "  directory: each directory keeps its own count. tree: one list for the whole",
      "  tree.",
      "--exclude-dir=<a non empty string>",
      "  Do not enter subdirectories of this name. May occur multiple times.",
      "--remove-empty-dirs[=<true|1|false|0>]",
      "  Remove the subdirectories that this run emptied.",
      "--max-size=<a non empty string>",
      "  Delete the oldest files while the matching files total more than this (bytes,",
      "  or with K, M, G or T).",
      "--min-free=<a non empty string>",
      "  Delete the oldest files while the file system has less free space than this",
      "  (bytes, K, M, G, T, or N%).",
      "",
      std::string("Home page: <") + KESTROVE_E2E_HOMEPAGE + ">",
      "",
      "Example:",
      "To delete all files *.log and *.log.bz2 in " + exampleDir + " older than 90 days",
      "but keep at least the three youngest, use:",
      program + " \"" + names.Directory + "=" + exampleDir + "\" " + names.Pattern + "=*.log " +
          names.AgeMin + "=90 " + names.Pattern + "=*.log.bz2 " + names.Keep + "=3",
  };
}

std::vector<std::string> VersionLines() {
  return {
      kVersionLine,
      kReleaseDateLine,
      KESTROVE_E2E_COPYRIGHT,
      "This is free software: you are free to use and redistribute it.",
      "There is NO WARRANTY, to the extent permitted by law.",
  };
}

void E2eTest::SetUp() {
  dir_ = pt::MakeScratchDirectory();
  // ASSERT returns from SetUp here, so the test body does not run without a scratch directory.
  ASSERT_FALSE(dir_.empty());
  // The UTF-8 form, used for the {dir} and {udir} placeholders and in messages.
  dir8_ = platform::FromNative(dir_);
  program_ = pt::FromHostPath(KESTROVE_E2E_PROGRAM);
  const std::string program8 = platform::FromNative(program_);
  programName_ = FileNameOf(program8);
  programDir_ = DirectoryOf(program8);
}

void E2eTest::TearDown() {
  // Skipped when SetUp failed to make the directory.
  if (!dir_.empty()) pt::RemoveTree(dir_);
}

std::string E2eTest::Expand(const std::string& text) const {
  std::string result = text;
  std::string forward = dir8_;
  // On POSIX there is no backslash to turn, so {udir} equals {dir}.
  std::replace(forward.begin(), forward.end(), '\\', '/');
  ReplaceAll(result, "{udir}", forward);
  ReplaceAll(result, "{dir}", dir8_);
  ReplaceAll(result, "{/}", std::string(1, platform::kPathSeparator));
  ReplaceAll(result, "{progdir}", programDir_);
  ReplaceAll(result, "{prog}", programName_);
  return result;
}

NativeString E2eTest::PathOf(const std::string& name) const {
  // Joined straight onto dir_, which relies on its trailing separator; an empty name gives the
  // scratch directory itself.
  std::string relative = Expand(name);
  for (char& c : relative) {
    if (c == '/') c = platform::kPathSeparator;
  }
  return dir_ + platform::ToNative(relative);
}

void E2eTest::MakeParents(const std::string& name) {
  // Only the prefixes ending at a "/" are made, never the last component: "a/b/c.log" makes "a"
  // and then "a/b".
  for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1)) {
    const NativeString dir = PathOf(name.substr(0, at));
    if (!pt::PathExists(dir)) {
      // A failed ASSERT returns only from this helper; RunCase notices it through HasFatalFailure.
      ASSERT_TRUE(pt::MakeDirectory(dir));
    }
  }
}

void E2eTest::MakeAgedFile(const std::string& name, double ageDays) {
  MakeParents(name);
  const NativeString path = PathOf(name);
  ASSERT_TRUE(pt::WriteTextFile(path, "x"));
  // Long double keeps fractional ages: 1.5 days moves the time back by 1.5 times kTicksPerDay.
  const auto now = static_cast<long double>(pt::FileTimeNow());
  const auto time = now - static_cast<long double>(ageDays) * pt::kTicksPerDay;
  ASSERT_TRUE(pt::SetLastWriteTime(path, static_cast<platform::FileTime>(time)));
}

void E2eTest::MakeTextFile(const std::string& name, const std::vector<std::string>& lines) {
  MakeParents(name);
  std::vector<std::string> expanded;
  // Lines are expanded here, while the file name is expanded by PathOf.
  for (const std::string& line : lines) expanded.push_back(Expand(line));
  ASSERT_TRUE(pt::WriteTextFile(PathOf(name), Joined(expanded)));
}

void E2eTest::UseCopiedProgram(const std::string& name) {
  MakeParents(name);
  const NativeString copy = PathOf(name);
  // Copies from the build path, not from program_, so a second call still copies the built
  // program.
  ASSERT_TRUE(pt::CopyFile(pt::FromHostPath(KESTROVE_E2E_PROGRAM), copy));
  program_ = copy;
  const std::string copy8 = platform::FromNative(copy);
  // Updating name and directory makes later {prog} and {progdir} expansions name the copy.
  programName_ = FileNameOf(copy8);
  programDir_ = DirectoryOf(copy8);
}

pt::ProcessResult E2eTest::Run(const std::vector<std::string>& args, const NativeString& program,
                               const std::vector<std::string>& env) {
  std::vector<std::string> expanded;
  for (const std::string& arg : args) expanded.push_back(Expand(arg));
  // These two come first, so that the row's entries follow them.
  std::vector<std::string> environment = {"LC_ALL=C", "TZ=UTC"};
  environment.insert(environment.end(), env.begin(), env.end());
  // An empty `program` means program_, which may already be a copy.
  return pt::RunProcess(program.empty() ? program_ : program, expanded, dir_, environment);
}

void E2eTest::ExpectLines(const std::string& output,
                          const std::vector<std::string>& expected) const {
  std::vector<std::string> want;
  for (const std::string& line : expected) {
    // Expression lines are kept unexpanded; their "re:" prefix is tested again below.
    want.push_back(line.rfind("re:", 0) == 0 ? line : Expand(line));
  }
  std::vector<std::string> got = SplitLines(output);
  // A line that matches its expression is shown as the expression, so that only real
  // differences stand out in the comparison below.
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    // regex_match needs the whole line to match, and an invalid expression throws
    // std::regex_error. Lines past the end of the shorter list are left alone, so a different line
    // count still shows.
    if (want[i].rfind("re:", 0) == 0 && std::regex_match(got[i], std::regex(want[i].substr(3)))) {
      got[i] = want[i];
    }
  }
  // Comparing whole vectors reports wrong order, missing or extra lines and an unterminated last
  // line in one message.
  EXPECT_EQ(want, got) << "whole output:\n" << output;
}

void E2eTest::RunCase(const Case& c) {
  // Rows drops rows for the other build, so reaching this means the table was not built with Rows.
  ASSERT_TRUE(RunsOnThisBuild(c.OnlyOn))
      << c.Name << " is for the other build: instantiate its table with Rows()";
  for (const AgedFile& f : c.FileList) MakeAgedFile(f.Name, f.AgeDays);
  for (const TextFile& t : c.TextList) MakeTextFile(t.Name, t.Lines);
  if (c.RunCopy) UseCopiedProgram("bin/" + CopiedProgramName());
  if (c.SetupHook) c.SetupHook(dir_);
  // The helpers and the hook return only from themselves on a failed ASSERT or GTEST_SKIP, so the
  // run is abandoned here.
  if (IsSkipped() || HasFatalFailure()) return;
  std::vector<std::string> args = c.ArgList;
  NativeString program;
  // Done after the Before hook, because it may prefix the arguments with setpriv options and
  // replace the program.
  if (c.RunUnprivileged) {
    Unprivileged(&args, &program);
    if (IsSkipped() || HasFatalFailure()) return;
  }

  const pt::ProcessResult result = Run(args, program, c.EnvList);
  // Runs before any check, so that what the Before hook took away is restored for the checks and
  // for TearDown.
  if (c.TeardownHook) c.TeardownHook(dir_);
  std::ostringstream what;
  what << "arguments:";
  // The trace shows the row's own arguments, without any setpriv prefix.
  for (const std::string& arg : c.ArgList) what << " [" << Expand(arg) << "]";
  SCOPED_TRACE(what.str());

  ExpectLines(result.Output, c.LineList);
  EXPECT_EQ(c.ExitCode, result.ExitCode);
  ExpectLeft(c);
  // Each log or other output file must hold exactly its lines, compared like the standard output.
  for (const TextFile& out : c.OutputList) {
    SCOPED_TRACE("file " + out.Name);
    ExpectLines(pt::ReadTextFile(PathOf(out.Name)), out.Lines);
  }
  for (const std::string& name : c.AbsentList) {
    EXPECT_FALSE(pt::PathExists(PathOf(name))) << name << " exists";
  }
}

void E2eTest::ExpectLeft(const Case& c,
                         const std::function<std::string(const std::string&)>& onDisk) const {
  for (const AgedFile& f : c.FileList) {
    bool left = false;
    // Only the row's aged files are checked; a Left name that is not among them has no effect
    // here.
    for (const std::string& name : c.LeftList) left = left || name == f.Name;
    EXPECT_EQ(left, pt::PathExists(PathOf(onDisk ? onDisk(f.Name) : f.Name)))
        << f.Name << (left ? " is gone" : " is left");
  }
}

void E2eTest::Unprivileged(std::vector<std::string>* args, NativeString* program) {
  // Cleared first, so a non-root caller gets an empty program and Run falls back to program_.
  program->clear();
  if (!pt::IsPrivileged()) return;
  const NativeString setpriv = platform::ToNative("/usr/bin/setpriv");
  if (!pt::PathExists(setpriv)) GTEST_SKIP() << "running as root without setpriv";
  // The copy lives in the scratch directory, which the next step opens, so the other user can
  // execute it.
  UseCopiedProgram("kestrove");
  ASSERT_FALSE(HasFatalFailure());
  namespace fs = std::filesystem;
  // Mode 0755: user 65534 may list and enter the scratch directory.
  fs::permissions(fs::path(dir_), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  // Real user and group become 65534 with no supplementary groups; the row's arguments follow the
  // copy's path.
  const std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                             platform::FromNative(program_)};
  // The directories above the scratch directory are not the test's to open: when the user cannot
  // run the copy, it could not reach the files either.
  std::vector<std::string> probe = asNobody;
  probe.push_back("-V");
  // The copy runs once with -V as that user; a nonzero exit means it could not be reached or
  // executed.
  const pt::ProcessResult reach = pt::RunProcess(setpriv, probe);
  if (reach.ExitCode != 0) {
    GTEST_SKIP() << "user 65534 cannot reach the scratch directory " << dir8_ << ": "
                 << reach.Output;
  }
  // The setpriv options go before the row's arguments, which setpriv passes on to the copy.
  args->insert(args->begin(), asNobody.begin(), asNobody.end());
  *program = setpriv;
}

}  // namespace kestrove::e2e
