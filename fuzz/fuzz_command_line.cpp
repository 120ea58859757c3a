// Fuzzes the whole command-line parse with the tool's twelve options: the arguments are the
// input's lines. The parse runs as the program runs it (definitions, hooks, checks, the option
// dump and the missing-pattern check) but never the cleanup: nothing is deleted, the logger
// keeps standard output and log files in memory, and every end of the process becomes an
// exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/testing.h"
#include "tool/tool_options.h"

namespace {

using namespace kestrove;

// The program seems to live in an empty scratch directory: there is no default configuration
// file, and relative names resolve there.
const std::string& ProgramPath() {
  static const std::string path =
      platform::FromNative(platform::testing::MakeScratchDirectory()) + "kestrove";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string& programPath = ProgramPath();
  const std::vector<std::string> args = fuzz::SplitInput(data, size, '\n');
  for (const std::string& arg : args) {
    if (fuzz::NamesSpecialFiles(arg)) return 0;
  }
  fuzz::HarnessLogger logger;
  TConfFileNames confFileNames;
  TOptionsKestrove options('-', "--", 1, logger);
  TToolContext context{logger, confFileNames, programPath, args,
                       [&logger](std::string_view text) { logger.Keep(text); }};
  try {
    TOptionPattern& pattern = DefineToolOptions(options, context);
    ParseToolOptions(options, context);
    // What the program entry reads before it would start the run.
    static_cast<void>(static_cast<TOptionInteger&>(*options.GetByID(idAgeMin)).Value());
    static_cast<void>(static_cast<TOptionInteger&>(*options.GetByID(idKeep)).Value());
    static_cast<void>(static_cast<TOptionBoolean&>(*options.GetByID(idFake)).Value());
    if (logger.Verbose >= 3) DumpToolOptions(options, context);
    if (!pattern.IsSet()) {
      logger.Error("Value for option %s is missing. Try %s for help.", 1, pattern.DisplayName(true),
                   options.GetByID(idHelp)->DisplayName(true));
    }
    static_cast<void>(options.GetByID(idDirectory)->ValueText());
    static_cast<void>(pattern.ValueTexts());
    static_cast<void>(options.GetByID(idExclude)->ValueTexts());
  } catch (const fuzz::HarnessExit&) {
    // Help, version, an option error or a missing pattern: the program would end here.
  }
  return 0;
}
