// --min-free on a real file system: a tmpfs of 1 MiB in a mount namespace of the run's own, with
// four files of 100 KiB (25 pages each). The free space is read once through the working
// directory; each removal frees the file's allocated size; a file with a name outside the list
// frees nothing. The disk is listed inside the namespace, after the run.
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

class MinFreeTest : public E2eTest {};

TEST_F(MinFreeTest, SmallTmpfs) {
  if (!pt::IsPrivileged()) GTEST_SKIP() << "needs root to mount a small file system";
  const pt::ProcessResult probe = pt::RunProcess(
      platform::ToNative("/usr/bin/unshare"), {"-m", "/bin/mount", "-t", "tmpfs", "none", "/mnt"});
  if (probe.ExitCode != 0) GTEST_SKIP() << "no mount namespace here: " << probe.Output;
  MakeParents("fs/x");
  ASSERT_FALSE(HasFatalFailure());
  // $1 the mount point, $2 "link" to give a.log a second name outside the list, then the run.
  const std::string script =
      "/bin/mount -t tmpfs -o size=1m none \"$1\" || exit 99; cd \"$1\" || exit 98; "
      "for n in a b c d; do head -c 102400 /dev/zero > $n.log; done; "
      "touch -d '10 days ago' a.log; touch -d '8 days ago' b.log; "
      "touch -d '6 days ago' c.log; touch -d '4 days ago' d.log; "
      "[ \"$2\" = link ] && ln a.log a.lnk; shift 2; \"$@\"; code=$?; "
      "echo left: *.log; exit $code";
  struct Row {
    const char* name;
    const char* link;
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const std::string d = "deleting (age=";
  // Free before: 1048576 - 4 * 102400 = 638976 bytes.
  const Row rows[] = {
      // 819200 wanted: two removals give 843776.
      {"Bytes",
       "none",
       {"--min-free=800K"},
       {d + "10.00): {dir}fs/a.log", d + "8.00): {dir}fs/b.log", "left: c.log d.log"}},
      // 70% of 1048576 is 734003.2: one removal gives 741376.
      {"Percent",
       "none",
       {"--min-free=70%"},
       {d + "10.00): {dir}fs/a.log", "left: b.log c.log d.log"}},
      {"AlreadyMet", "none", {"--min-free=600K"}, {"left: a.log b.log c.log d.log"}},
      // a.log keeps its space through a.lnk: a third removal is needed.
      {"NameOutsideTheList",
       "link",
       {"--min-free=800K"},
       {d + "10.00): {dir}fs/a.log", d + "8.00): {dir}fs/b.log", d + "6.00): {dir}fs/c.log",
        "left: d.log"}},
      {"KeepBinds",
       "none",
       {"--min-free=100%", "-k=3"},
       {d + "10.00): {dir}fs/a.log", "left: b.log c.log d.log"}},
      {"AfterAge",
       "none",
       {"--min-free=800K", "-a=9d", "-v=3"},
       {"1 files are older than 9 days", "1 more files go for --min-free=800K",
        d + "10.00): {dir}fs/a.log", d + "8.00): {dir}fs/b.log", "left: c.log d.log"}},
      {"Fake",
       "none",
       {"--min-free=800K", "-f"},
       {"faked " + d + "10.00): {dir}fs/a.log", "faked " + d + "8.00): {dir}fs/b.log",
        "left: a.log b.log c.log d.log"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"-m",  "/bin/sh",  "-c",        script,
                                     "sh",  "{dir}fs",  row.link,    platform::FromNative(program_),
                                     "-t=", "-p=*.log", "-D={dir}fs"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const pt::ProcessResult result = Run(args, platform::ToNative("/usr/bin/unshare"));
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    std::vector<std::string> lines;
    std::string line;
    for (const char c : result.Output) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.find("older than") != std::string::npos ||
          line.find("more files go") != std::string::npos ||
          line.find("deleting (") != std::string::npos || line.rfind("left:", 0) == 0) {
        lines.push_back(line);
      }
      line.clear();
    }
    std::vector<std::string> want;
    for (const std::string& expected : row.lines) want.push_back(Expand(expected));
    EXPECT_EQ(lines, want) << result.Output;
  }
}

}  // namespace
}  // namespace kestrove::e2e
