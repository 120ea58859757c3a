// --json on POSIX: a removal the system refuses (a directory the user may not write, error 13)
// carries its error, the summary counts it as failed, and its exit code is the process's. Runs
// as an unprivileged user; as root that needs setpriv, else the test is skipped.
#include <filesystem>
#include <nlohmann/json.hpp>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;
using nlohmann::json;

class JsonFailureTest : public E2eTest {};

TEST_F(JsonFailureTest, FailedRemovalCarriesItsError) {
  MakeAgedFile("locked/a.log", 5);
  MakeAgedFile("locked/b.log", 4);
  std::vector<std::string> args = {"--json", "-a=1", "-p=*.log", "-D={dir}locked"};
  NativeString program;
  Unprivileged(&args, &program);
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path locked(PathOf("locked"));
  fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const pt::ProcessResult result = Run(args, program);
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.ExitCode, 5) << result.Output;
  std::vector<json> objects;
  size_t start = 0;
  for (size_t at; (at = result.Output.find('\n', start)) != std::string::npos; start = at + 1)
    objects.push_back(json::parse(result.Output.substr(start, at - start)));
  ASSERT_EQ(objects.size(), 3u) << result.Output;
  EXPECT_EQ(objects[0]["path"], dir8_ + "locked/a.log");
  EXPECT_EQ(objects[0]["error"], 13);
  EXPECT_EQ(objects[1]["error"], 13);
  EXPECT_EQ(objects[2], (json{{"event", "summary"},
                              {"listed", 2},
                              {"deleted", 0},
                              {"failed", 2},
                              {"bytes_freed", 0},
                              {"fake", false},
                              {"exit_code", 5}}));
  EXPECT_TRUE(pt::PathExists(PathOf("locked/a.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("locked/b.log")));
}

}  // namespace
}  // namespace kestrove::e2e
