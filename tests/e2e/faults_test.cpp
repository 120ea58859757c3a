// Faults on disk, end to end: log files that cannot be written. A log file that is to take the
// removal lines is opened before the first removal, so one that cannot be written ends the run
// with exit code 3 before anything is deleted. Deletions the system refuses are
// in posix/faults_test.cpp and win32/faults_test.cpp.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

class LogFileFaultTest : public E2eCaseTest {};

TEST_P(LogFileFaultTest, EndsWithExitCodeThree) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, LogFileFaultTest,
    Rows({
        // The log is opened before the first removal: nothing is deleted unrecorded.
        Case("LogDirectoryMissing")
            .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}", "-l={dir}missing{/}run.log"})
            .Files({{"a.log", 10}, {"b.log", 9}})
            .Lines({"Error 103: cannot write to file {dir}missing{/}run.log"})
            .Exit(3)
            .Left({"a.log", "b.log"}),
        // A run that removes nothing never creates the log file.
        Case("NothingToRemoveCreatesNoLog")
            .Args({"-t=", "-a=30", "-p=*.log", "-D={dir}", "-l={dir}run.log"})
            .Files({{"a.log", 10}})
            .Left({"a.log"})
            .Absent({"run.log"}),
        // At level 3 the option dump is the first line: nothing is scanned or deleted.
        Case("LogPathIsDirectory")
            .Args({"-t=", "-a=1", "-p=*.log", "-D={dir}", "-l={dir}logs", "-v=3"})
            .Files({{"a.log", 10}, {"b.log", 9}})
            .Texts({{"logs/keep.txt", {"x"}}})
            .Lines({"Error 103: cannot write to file {dir}logs"})
            .Exit(3)
            .Left({"a.log", "b.log"}),
    }),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
