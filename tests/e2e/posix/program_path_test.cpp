// The program's path without /proc (a chroot or a container): the program falls back to its
// argument 0, and that one path gives the default working directory, the default configuration
// file and the base of relative values, never the current directory. Runs as root only: a mount
// namespace (util-linux's unshare) hides /proc under an empty tmpfs for the program alone.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

const char* const kUnshare = "/usr/bin/unshare";
const char* const kShell = "/bin/sh";
// Mounts an empty tmpfs over /proc, then runs the remaining arguments as the command.
const char* const kHideProc = "/bin/mount -t tmpfs none /proc && exec \"$@\"";

// One way of starting the program: how argument 0 names it, seen from {dir}work.
struct Start {
  std::string Name;
  std::string Argv0;
  // The program's directory as the program then shows it.
  std::string ShownDir;
  // Whether {dir}bin leads PATH, so that a bare name is found there.
  bool OnPath = false;
};

void PrintTo(const Start& s, std::ostream* os) {
  *os << s.Name;
}

std::string StartName(const ::testing::TestParamInfo<Start>& param) {
  return param.param.Name;
}

class NoProcTest : public E2eTest, public ::testing::WithParamInterface<Start> {
 protected:
  // Returns whether a mount namespace with /proc hidden can be made here; root and a kernel that
  // allows it are needed, which is a matter of the environment, not of the program. A program
  // built with sanitizers cannot run without /proc at all: their runtimes read it.
  static bool CanHideProc() {
    if (KESTROVE_E2E_SANITIZED || !pt::IsPrivileged()) return false;
    const pt::ProcessResult probe = pt::RunProcess(
        platform::ToNative(kUnshare),
        {"-m", kShell, "-c", "/bin/mount -t tmpfs none /proc && test ! -e /proc/self"});
    return probe.ExitCode == 0;
  }

  // Runs `args` (expanded) with /proc hidden, in {dir}work.
  pt::ProcessResult RunWithoutProc(const Start& start, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-m", kShell, "-c", kHideProc, "sh", Expand(start.Argv0)};
    for (const std::string& arg : args) all.push_back(Expand(arg));
    std::vector<std::string> env = {"LC_ALL=C", "TZ=UTC"};
    if (start.OnPath) env.push_back(Expand("PATH={dir}bin:/usr/bin:/bin"));
    return pt::RunProcess(platform::ToNative(kUnshare), all, PathOf("work"), env);
  }
};

TEST_P(NoProcTest, ProgramDirectoryServesEverything) {
  if (!CanHideProc())
    GTEST_SKIP() << "needs root, a mount namespace and a build without sanitizers";
  const Start& start = GetParam();
  UseCopiedProgram("bin/kestrove");
  MakeParents("work/link");
  ASSERT_TRUE(pt::MakeSymlink(PathOf("bin/kestrove"), PathOf("work/link")));
  // The default configuration file beside the program raises the minimum age above young.log's.
  MakeTextFile("bin/kestrove.conf", {"-a=5"});
  MakeAgedFile("bin/old.log", 10);
  MakeAgedFile("bin/young.log", 2);
  MakeAgedFile("work/precious.log", 10);
  ASSERT_FALSE(HasFatalFailure());

  // No directory option: the default is the program's directory; the relative log file lands
  // there too.
  const pt::ProcessResult result = RunWithoutProc(start, {"-t=", "-p=*.log", "-l=run.txt"});
  ExpectLines(result.Output, {});
  EXPECT_EQ(0, result.ExitCode);
  ExpectLines(pt::ReadTextFile(PathOf("bin/run.txt")),
              {"deleting (age=10.00): " + start.ShownDir + "old.log"});
  EXPECT_TRUE(pt::PathExists(PathOf("work/precious.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("bin/old.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("bin/young.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("work/run.txt")));
}

// A relative directory value expands against the program's directory as well.
TEST_P(NoProcTest, RelativeDirectoryValue) {
  if (!CanHideProc())
    GTEST_SKIP() << "needs root, a mount namespace and a build without sanitizers";
  const Start& start = GetParam();
  UseCopiedProgram("bin/kestrove");
  MakeParents("work/link");
  ASSERT_TRUE(pt::MakeSymlink(PathOf("bin/kestrove"), PathOf("work/link")));
  MakeAgedFile("bin/logs/old.log", 10);
  MakeAgedFile("work/logs/precious.log", 10);
  ASSERT_FALSE(HasFatalFailure());

  const pt::ProcessResult result = RunWithoutProc(start, {"-t=", "-p=*.log", "-D=logs"});
  ExpectLines(result.Output, {"deleting (age=10.00): " + start.ShownDir + "logs/old.log"});
  EXPECT_EQ(0, result.ExitCode);
  EXPECT_TRUE(pt::PathExists(PathOf("work/logs/precious.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("bin/logs/old.log")));
}

INSTANTIATE_TEST_SUITE_P(E2e, NoProcTest,
                         ::testing::Values(Start{"AbsolutePath", "{dir}bin/kestrove", "{dir}bin/"},
                                           // Made absolute against the current directory and
                                           // resolved.
                                           Start{"RelativePath", "../bin/kestrove", "{dir}bin/"},
                                           // Found on PATH.
                                           Start{"BareName", "kestrove", "{dir}bin/", true},
                                           // Through a symbolic link: the real directory, as
                                           // /proc/self/exe would give it.
                                           Start{"SymbolicLink", "{dir}work/link", "{dir}bin/"}),
                         StartName);

}  // namespace
}  // namespace kestrove::e2e
