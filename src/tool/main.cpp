// Kestrove: deletes old files matching patterns, keeping the youngest.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/logger.h"
#include "tool/program.h"

int main(int argc, char** argv) {
  using namespace kestrove;
  platform::StartProcess();
  // The logger lives for the whole process: level 1, no log file, time stamps "c ".
  TLogger logger(1, "");
  // The program's path is found once, here, and handed to everything that needs it.
  const std::string programPath = platform::ProgramPath(argc > 0 ? argv[0] : nullptr);
  const int code = RunKestrove(programPath, platform::CommandLineArguments(argc, argv), logger,
                               platform::WriteStdout);
  platform::EndProcess(code);
}
