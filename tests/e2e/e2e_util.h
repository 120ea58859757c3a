// End-to-end test support: runs the built program as a child process in a scratch directory and
// checks its exact output, its exit code and the files it leaves.
//
// A case is a table row: arguments, files with ages, configuration or other text files, the
// expected output lines, the exit code, and which files must be left. Texts may hold these
// placeholders, replaced before the run:
//   {dir}     the scratch directory, with a trailing separator
//   {udir}    the same written with "/" for every separator (on POSIX the same as {dir})
//   {/}       the platform's path separator
//   {prog}    the file name of the program that runs (kestrove, Kestrove.exe, or a copy's name)
//   {progdir} the directory of the program that runs, with a trailing separator
// An expected line that begins with "re:" is a regular expression the whole line must match;
// placeholders are not replaced in it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"

namespace kestrove::e2e {

using platform::NativeString;

// A file of the scratch directory whose last write lies AgeDays days before the run. Names are
// relative to the scratch directory and use "/" (turned into the platform's separator).
struct AgedFile {
  std::string Name;
  double AgeDays;
};

// A text file of the scratch directory, given as lines. Written with the platform's line ends.
struct TextFile {
  std::string Name;
  std::vector<std::string> Lines;
};

// The builds a case runs on.
enum class Builds { kBoth, kWindowsOnly, kPosixOnly };

// One row of a table of runs. Set up with the chained setters, for example
//   Case("Name").Args({"-t=", "-k=x"}).Lines({"Error: ..."}).Exit(1)
struct Case {
  explicit Case(std::string name) : Name(std::move(name)) {}

  Case& Args(std::vector<std::string> v) { return Set(&Case::ArgList, std::move(v)); }
  Case& Files(std::vector<AgedFile> v) { return Set(&Case::FileList, std::move(v)); }
  Case& Texts(std::vector<TextFile> v) { return Set(&Case::TextList, std::move(v)); }
  Case& Lines(std::vector<std::string> v) { return Set(&Case::LineList, std::move(v)); }
  Case& Exit(int code) { return Set(&Case::ExitCode, code); }
  Case& Left(std::vector<std::string> v) { return Set(&Case::LeftList, std::move(v)); }
  // Files whose content must be exactly these lines after the run (log files).
  Case& Outputs(std::vector<TextFile> v) { return Set(&Case::OutputList, std::move(v)); }
  // Files that must not exist after the run.
  Case& Absent(std::vector<std::string> v) { return Set(&Case::AbsentList, std::move(v)); }
  // Runs a copy of the program, bin/cleanup (bin/cleanup.exe on Windows), so that a default
  // configuration file bin/cleanup.conf can be put next to it.
  Case& Copied() { return Set(&Case::RunCopy, true); }
  Case& Only(Builds builds) { return Set(&Case::OnlyOn, builds); }
  // Environment entries "NAME=value" for the run, after LC_ALL=C and TZ=UTC (a name given again
  // replaces the earlier value). Not expanded.
  Case& Env(std::vector<std::string> v) { return Set(&Case::EnvList, std::move(v)); }
  // Runs `hook` with the scratch directory (native, with a trailing separator) after the files
  // and texts are made and before the run, for what a row needs beyond them: a link, a directory
  // in a file's place, a time stamp on a text file.
  Case& Before(std::function<void(const NativeString& dir)> hook) {
    return Set(&Case::SetupHook, std::move(hook));
  }
  // Runs `hook` with the scratch directory right after the run and before the checks, to give
  // back what Before took away (a permission, a held file) so that the disk can be checked and
  // the directory removed.
  Case& After(std::function<void(const NativeString& dir)> hook) {
    return Set(&Case::TeardownHook, std::move(hook));
  }
  // Runs the program as an unprivileged user (see E2eTest::Unprivileged), after the Before hook.
  // The row is skipped where that cannot be done.
  Case& AsUnprivileged() { return Set(&Case::RunUnprivileged, true); }

  std::string Name;
  std::vector<std::string> ArgList;
  std::vector<AgedFile> FileList;
  std::vector<TextFile> TextList;
  std::vector<std::string> LineList;
  int ExitCode = 0;
  std::vector<std::string> LeftList;
  std::vector<TextFile> OutputList;
  std::vector<std::string> AbsentList;
  bool RunCopy = false;
  Builds OnlyOn = Builds::kBoth;
  std::vector<std::string> EnvList;
  std::function<void(const NativeString& dir)> SetupHook;
  std::function<void(const NativeString& dir)> TeardownHook;
  bool RunUnprivileged = false;

 private:
  template <typename T, typename V>
  Case& Set(T Case::*field, V&& value) {
    this->*field = std::forward<V>(value);
    return *this;
  }
};

// Whether a row with `builds` runs on this build.
bool RunsOnThisBuild(Builds builds);

// The rows of a table that run on this build, for INSTANTIATE_TEST_SUITE_P:
//   INSTANTIATE_TEST_SUITE_P(E2e, SomeTest, Rows({Case("A")..., Case("B")...}), CaseName);
// A row for the other build is not registered at all, so it never shows as a skipped test.
inline auto Rows(std::vector<Case> rows) {
  std::vector<Case> kept;
  for (Case& row : rows) {
    if (RunsOnThisBuild(row.OnlyOn)) kept.push_back(std::move(row));
  }
  return ::testing::ValuesIn(kept);
}

// Shows a row by its name in test output.
inline void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Name;
}

// Names the generated tests after the rows.
std::string CaseName(const ::testing::TestParamInfo<Case>& info);

// The name of the copied program's file, with the platform's extension.
std::string CopiedProgramName();

// The complete help text, as lines. `names` are the display names (with prefix) that the
// example line shows for the options directory, pattern, AgeMin and keep.
struct ExampleNames {
  std::string Directory = "-D";
  std::string Pattern = "-p";
  std::string AgeMin = "-a";
  std::string Keep = "-k";
};
std::vector<std::string> HelpLines(const std::string& program, const ExampleNames& names = {});

// The version lines as the version option writes them.
std::vector<std::string> VersionLines();

// A scratch directory, the program to run, and the checks of one run.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the placeholders in `text`.
  std::string Expand(const std::string& text) const;
  // The native path of `name`, relative to the scratch directory ("/" separated, expanded).
  NativeString PathOf(const std::string& name) const;

  // Creates the missing directories on the way to the file `name`.
  void MakeParents(const std::string& name);
  // Creates the file `name` (and its missing parent directories) last written `ageDays` ago.
  void MakeAgedFile(const std::string& name, double ageDays);
  // Creates the text file `name` (and its missing parent directories) holding `lines`.
  void MakeTextFile(const std::string& name, const std::vector<std::string>& lines);
  // Copies the built program to `name` in the scratch directory and makes it the one to run.
  void UseCopiedProgram(const std::string& name);

  // Runs `program` (the built one when empty) with the expanded `args` in the scratch directory,
  // with LC_ALL=C and TZ=UTC and then the entries of `env`.
  platform::testing::ProcessResult Run(const std::vector<std::string>& args,
                                       const NativeString& program = NativeString(),
                                       const std::vector<std::string>& env = {});

  // Checks that `output` consists of exactly the expected lines, each ended by the platform's
  // line end.
  void ExpectLines(const std::string& output, const std::vector<std::string>& expected) const;

  // Sets up, runs and checks one table row. A Before hook may skip the row (GTEST_SKIP).
  void RunCase(const Case& c);
  // Checks that of the row's aged files exactly those in its Left list exist. `onDisk` turns a
  // row's file name into the name on disk; none means the name itself.
  void ExpectLeft(const Case& c,
                  const std::function<std::string(const std::string&)>& onDisk = {}) const;

  // Makes `args` run the program as an unprivileged user (POSIX). As root that is user 65534
  // through /usr/bin/setpriv, running a copy of the program in the scratch directory, which is
  // opened for everyone; `*program` becomes setpriv. Otherwise the built program runs as the
  // current user and `*program` stays empty. Skips the test (check IsSkipped()) when root has no
  // setpriv, or when user 65534 cannot reach the scratch directory, for example below a TMPDIR of
  // mode 0700.
  void Unprivileged(std::vector<std::string>* args, NativeString* program);

  NativeString dir_;
  std::string dir8_;
  NativeString program_;
  std::string programName_;
  std::string programDir_;
};

// A parameterised fixture over table rows; each test file derives its own suite from it.
class E2eCaseTest : public E2eTest, public ::testing::WithParamInterface<Case> {};

}  // namespace kestrove::e2e
