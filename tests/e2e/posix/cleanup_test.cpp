// Deletions on POSIX: a run killed part-way has written the lines of all but its last batch of
// removals. Deletions that fail are in faults_test.cpp.
#include <string>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;

using RemovalBatchTest = E2eTest;

// Without a log file the removals run ahead of their lines, a batch of at most 4096 at a time.
// The run is killed once its first line has come through the pipe, while it is held up writing
// to it; every line read names a file that is gone, and the files gone without a line are at
// most one batch.
TEST_F(RemovalBatchTest, KilledRunLosesAtMostOneBatchOfLines) {
  constexpr int kBatch = 4096;
  constexpr int kFiles = 3 * kBatch + 100;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("work/f" + std::to_string(i) + ".log");
    MakeAgedFile(names.back(), 10);
    if (HasFatalFailure()) return;
  }
  pt::PipedProcess child(program_, {"-t=", "-a=1", "-p=*.log", Expand("-D={dir}work")}, dir_,
                         {"LC_ALL=C", "TZ=UTC"});
  ASSERT_TRUE(child.Started());
  std::string first;
  ASSERT_TRUE(child.ReadLine(&first));
  child.Kill();
  std::vector<std::string> lines{first};
  const std::string rest = child.ReadRest();
  // Only whole lines count; the last one may have been cut by the kill.
  for (size_t start = 0, end; (end = rest.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(rest.substr(start, end - start + 1));
  }
  const std::string prefix = "deleting (age=10.00): ";
  for (const std::string& line : lines) {
    ASSERT_EQ(0U, line.rfind(prefix, 0)) << line;
    EXPECT_FALSE(pt::PathExists(line.substr(prefix.size(), line.size() - prefix.size() - 1)))
        << line;
  }
  int gone = 0;
  for (const std::string& name : names) gone += pt::PathExists(PathOf(name)) ? 0 : 1;
  // Held up by the full pipe, the run cannot have come to its end.
  EXPECT_LT(gone, kFiles);
  EXPECT_GE(gone, static_cast<int>(lines.size()));
  EXPECT_LE(gone - static_cast<int>(lines.size()), kBatch)
      << gone << " files gone, " << lines.size() << " lines";
}

}  // namespace
}  // namespace kestrove::e2e
