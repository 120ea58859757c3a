#include "tool/program.h"

#include "support/message_format.h"
#include "support/retention.h"
#include "support/text.h"
#include "tool/cleanup_run.h"
#include "tool/help.h"
#include "tool/kestrove_lib.h"
#include "tool/tool_options.h"

namespace kestrove {
namespace {

// Ends the run with an option error for a command line that could not be split as typed.
[[noreturn]] void RefuseCommandLine(const platform::ProgramArguments& args, TLogger& logger) {
  const char* tmpl = args.Fault == platform::CommandLineFault::kUnclosedQuote
                         ? "argument \"%s\" has no closing quote"
                         : "argument \"%s\" is not separated from the program name";
  logger.Error(tmpl, kOptionErrorExitCode, Showable(args.FaultText));
}

}  // namespace

int RunKestrove(const std::string& programPath, const platform::ProgramArguments& args,
                TLogger& logger, TTextOut out) {
  // Text glued to the program's name stands before every argument: nothing is read before it is
  // refused.
  if (args.Fault == platform::CommandLineFault::kJoinedToProgramName)
    RefuseCommandLine(args, logger);
  TConfFileNames confFileNames;
  TOptionsKestrove options('-', "--", kOptionErrorExitCode, logger);
  TToolContext context{logger, confFileNames, programPath, args.Arguments, std::move(out)};
  TOptionPattern& pattern = DefineToolOptions(options, context);
  ParseToolOptions(options, context);
  // An argument whose quote stays open is the last one: refused where it stands, after the
  // arguments before it (help, version and their errors come first, as for any argument).
  if (args.Fault == platform::CommandLineFault::kUnclosedQuote) RefuseCommandLine(args, logger);

  TCleanupSettings settings;
  const TOptionAge& age = static_cast<TOptionAge&>(*options.GetByID(idAgeMin));
  settings.Age = age.Value();
  settings.AgeText = TrimBy(age.CurrentValue().GivenText, IsSpace);
  // The values were checked as they were read; here they only convert.
  const auto sizeRule = [&options](std::uint8_t id, std::optional<TSizeLimit>* limit,
                                   std::string* text) {
    const TOptionBasic& option = *options.GetByID(id);
    if (!option.IsSet()) return;
    *text = TrimBy(option.CurrentValue().GivenText, IsSpace);
    limit->emplace();
    ParseSizeLimit(*text, id == idMinFree, &limit->value());
  };
  sizeRule(idMaxSize, &settings.MaxSize, &settings.MaxSizeText);
  sizeRule(idMinFree, &settings.MinFree, &settings.MinFreeText);
  // A size rule alone deletes by size alone: without -a there is no age rule then.
  settings.AgeRule = age.IsSet() || !(settings.MaxSize || settings.MinFree);
  settings.KeepCount = static_cast<TOptionInteger&>(*options.GetByID(idKeep)).Value();
  settings.Fake = static_cast<TOptionBoolean&>(*options.GetByID(idFake)).Value();
  settings.ConfFiles = confFileNames.Identities();
  settings.Recurse = static_cast<TOptionBoolean&>(*options.GetByID(idRecurse)).Value();
  settings.MaxDepth = static_cast<TOptionInteger&>(*options.GetByID(idMaxDepth)).Value();
  settings.RemoveEmptyDirs =
      static_cast<TOptionBoolean&>(*options.GetByID(idRemoveEmptyDirs)).Value();
  settings.TreeScope = TrimBy(options.GetByID(idKeepScope)->ValueText(), IsSpace) == "tree";
  // Free space is one figure for the file system: it needs one list, never one per directory.
  RefuseMinFreeWithoutOneList(options, settings.Recurse, settings.TreeScope, logger);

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
  settings.ExcludeDirs = options.GetByID(idExcludeDir)->TakeValueTexts();
  return RunCleanup(settings, logger);
}

}  // namespace kestrove
