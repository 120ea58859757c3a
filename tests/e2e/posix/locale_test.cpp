// The user's locale, as the system gives it: a glibc locale compiled into the build tree
// (tests/e2e/CMakeLists.txt) and named by LOCPATH and LC_ALL. POSIX only: under Wine a program
// started by CreateProcessW keeps the locale of the Wine process that starts it, whatever its
// environment block says, so the Windows build runs its German case from ctest instead.
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

// The environment of a run in `locale`. The sanitized build's leak check passes over the list of
// directories glibc builds from LOCPATH and keeps (locpath.supp).
std::vector<std::string> LocaleEnv(const std::string& locale) {
  return {"LOCPATH=" KESTROVE_E2E_LOCPATH, "LC_ALL=" + locale,
          "LSAN_OPTIONS=print_suppressions=0:suppressions=" KESTROVE_E2E_LOCPATH_SUPPRESSIONS};
}

class LocaleTest : public E2eCaseTest {};

TEST_P(LocaleTest, Runs) {
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, LocaleTest,
    Rows({
        // German: "c" is dd.mm.yyyy and the 24-hour time, ages have a decimal comma.
        Case("German")
            .Env(LocaleEnv("de_DE.UTF-8"))
            .Args({"-t=c ", "-a=1", "-k=0", "-p=*.log", "-D={dir}"})
            .Files({{"a.log", 2.5}, {"b.txt", 5}})
            .Lines({"re:[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}( [0-9]{2}:[0-9]{2}:[0-9]{2})? "
                    "deleting \\(age=2,50\\): .*a\\.log"})
            .Left({"b.txt"}),
        // The summary's size has the locale's decimal comma too (1,601 bytes: 1.56 KiB).
        Case("GermanSummary")
            .Env(LocaleEnv("de_DE.UTF-8"))
            .Args({"-t=", "-v=2", "-p=*.txt", "-D={dir}"})
            .Texts({{"big.txt", {std::string(1600, 'x')}}})
            .Lines({"re:deleting \\(age=0,00\\): .*big\\.txt",
                    "summary: 1 of 1 file(s) deleted, 0 failed, 1,6 KiB freed",
                    "normal program termination with exitcode 0"}),
        // Japanese: glibc's pictures have no separator between the fields ("%Y年%m月%d日"), so
        // "/" and ":" stay "/" and ":", whole characters.
        Case("Japanese")
            .Env(LocaleEnv("ja_JP.UTF-8"))
            .Args({"-t=hh:nn yyyy/mm/dd "})
            .Lines({"re:[0-9]{2}:[0-9]{2} [0-9]{4}/[0-9]{2}/[0-9]{2} "
                    "Error: Value for option -p is missing\\. Try -h for help\\."})
            .Exit(1),
    }),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
