// --json on Windows: a removal the system refuses (a read-only file, error 5) carries its error,
// the summary counts it as failed, and its exit code is the process's.
#include <nlohmann/json.hpp>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;
using nlohmann::json;

class JsonFailureTest : public E2eTest {};

TEST_F(JsonFailureTest, FailedRemovalCarriesItsError) {
  MakeAgedFile("a.log", 5);
  MakeAgedFile("b.log", 4);
  ASSERT_TRUE(pt::SetReadOnly(PathOf("a.log"), true));
  const pt::ProcessResult result = Run({"--json", "-a=1", "-p=*.log", "-D={dir}"});
  ASSERT_TRUE(pt::SetReadOnly(PathOf("a.log"), false));
  EXPECT_EQ(result.ExitCode, 5);
  std::vector<json> objects;
  size_t start = 0;
  for (size_t at; (at = result.Output.find("\r\n", start)) != std::string::npos; start = at + 2)
    objects.push_back(json::parse(result.Output.substr(start, at - start)));
  ASSERT_EQ(objects.size(), 3u) << result.Output;
  EXPECT_EQ(objects[0]["path"], dir8_ + "a.log");
  EXPECT_EQ(objects[0]["error"], 5);
  EXPECT_FALSE(objects[1].contains("error"));
  EXPECT_EQ(objects[2], (json{{"event", "summary"},
                              {"listed", 2},
                              {"deleted", 1},
                              {"failed", 1},
                              {"bytes_freed", 1},
                              {"fake", false},
                              {"exit_code", 5}}));
  EXPECT_TRUE(pt::PathExists(PathOf("a.log")));
  EXPECT_FALSE(pt::PathExists(PathOf("b.log")));
}

}  // namespace
}  // namespace kestrove::e2e
