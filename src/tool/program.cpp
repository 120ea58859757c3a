#include "tool/program.h"

#include "tool/cleanup_run.h"
#include "tool/help.h"
#include "tool/kestrove_lib.h"
#include "tool/tool_options.h"

namespace kestrove {

int RunKestrove(const std::string& programPath, const std::vector<std::string>& args,
                TLogger& logger, TTextOut out) {
  TConfFileNames confFileNames;
  TOptionsKestrove options('-', "--", kOptionErrorExitCode, logger);
  TToolContext context{logger, confFileNames, programPath, args, std::move(out)};
  TOptionPattern& pattern = DefineToolOptions(options, context);
  ParseToolOptions(options, context);

  TCleanupSettings settings;
  settings.AgeMin = static_cast<TOptionInteger&>(*options.GetByID(idAgeMin)).Value();
  settings.KeepCount = static_cast<TOptionInteger&>(*options.GetByID(idKeep)).Value();
  settings.Fake = static_cast<TOptionBoolean&>(*options.GetByID(idFake)).Value();
  settings.ConfFiles = confFileNames.Identities();

  if (logger.Verbose >= 3) DumpToolOptions(options, context);

  if (!pattern.IsSet()) {
    logger.Error("Value for option %s is missing. Try %s for help.", kOptionErrorExitCode,
                 pattern.DisplayName(true), options.GetByID(idHelp)->DisplayName(true));
  }
  settings.WorkDir = options.GetByID(idDirectory)->ValueText();
  // The option values are not needed after this; a configuration of a million exclude names must
  // not be held twice.
  settings.Patterns = pattern.TakeValueTexts();
  settings.ExcludeNames = options.GetByID(idExclude)->TakeValueTexts();
  return RunCleanup(settings, logger);
}

}  // namespace kestrove
