// The program's main sequence: create the process-wide objects, read the options, check that a
// pattern was given, and hand the run settings to the cleanup run.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/logger.h"
#include "tool/help.h"
#include "tool/tool_options.h"

namespace kestrove {

// Runs Kestrove for the program at `programPath` with `args` (argument 1 onwards), reporting
// through `logger` and writing help and version to `out`. Returns the exit code of the cleanup
// run (0 or 5); help, version (0), option errors, a command line that could not be split as
// typed (args.Fault) and a missing pattern (1) and log-file failures (3) end the process earlier
// through the logger's Exit.
int RunKestrove(const std::string& programPath, const platform::ProgramArguments& args,
                TLogger& logger, TTextOut out);

}  // namespace kestrove
