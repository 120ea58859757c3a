// The tool's own checks of option combinations that no single value shows.
#include "tool/tool_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace kestrove {
namespace {

using testing::ExitCalled;
using testing::QuietLogger;

// --min-free needs one list: with -r only the tree scope has one. The refusal ends the run with
// the option error code before anything is scanned.
TEST(ToolOptions, MinFreeNeedsOneList) {
  struct Case {
    std::vector<std::string> args;
    bool recurse;
    bool treeScope;
    bool refused;
  };
  const Case cases[] = {
      {{"--min-free=10%"}, true, false, true},   {{"--min-free=10%"}, true, true, false},
      {{"--min-free=10%"}, false, false, false}, {{"--min-free=10%"}, false, true, false},
      {{"--max-size=1G"}, true, false, false},   {{}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + (c.recurse ? " -r" : "") +
                 (c.treeScope ? " tree" : ""));
    QuietLogger logger(1);
    TConfFileNames confFiles;
    TOptionsKestrove options('-', "--", kOptionErrorExitCode, logger);
    TToolContext context{logger, confFiles, "", c.args, [](std::string_view) {}};
    DefineToolOptions(options, context);
    TParamList list(okCommandLine);
    for (const std::string& arg : c.args) list.Add(arg);
    options.Parse(list);
    bool refused = false;
    try {
      RefuseMinFreeWithoutOneList(options, c.recurse, c.treeScope, logger);
    } catch (const ExitCalled& exit) {
      refused = true;
      EXPECT_EQ(exit.Code, kOptionErrorExitCode);
    }
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(logger.Output,
              c.refused ? "Error: option --min-free needs --keep-scope=tree when -r is given" +
                              std::string(platform::kLineEnd)
                        : "");
  }
}

}  // namespace
}  // namespace kestrove
