#include "tool/tool_options.h"

#include <memory>

#include "support/message_format.h"
#include "support/paths.h"
#include "support/retention.h"
#include "support/text.h"
#include "tool/cleanup_report.h"
#include "tool/help.h"

namespace kestrove {
namespace {

// How deep configuration files may name further ones: the default file or one named on the
// command line is level 1. A chain longer than this is a mistake, and an endless one would
// otherwise end only when the stack does.
constexpr int kMaxConfFileDepth = 64;
constexpr std::int32_t kMaxCount = 2147483647;
// The most configuration text one run reads, over all its files.
constexpr std::size_t kMaxConfBytesPerRun = std::size_t{64} << 20;

// Help and version act where they stand: they are written and end the process at once.
void ToolOptionFound(TOptionsKestrove& options, TToolContext& context, TOptionBasic& option) {
  switch (option.ID) {
    case idHelp: WriteHelp(options, context.ProgramPath, context.Out); context.Logger.Exit(0);
    case idVersion: {
      WriteVersion(context.Out);
      const std::string end(platform::kLineEnd);
      context.Out("This is free software: you are free to use and redistribute it." + end);
      context.Out("There is NO WARRANTY, to the extent permitted by law." + end);
      context.Logger.Exit(0);
    }
    default: return;
  }
}

// Reads the configuration file `name` into `list`, or ends the process with an option error when
// the file is refused: a configuration file often holds the line that keeps a run safe (--fake,
// an exclude, a keep count), so none may be skipped in part or in whole without a word.
void LoadConfFile(TToolContext& context, TParamList& list, const std::string& name) {
  const TConfFileResult result = list.LoadFromConfFile(name);
  TLogger& logger = context.Logger;
  switch (result.Status) {
    case cfRead:
      // Each file may hold 16 MiB, but a run that reads many of them must stay bounded too.
      context.ConfFileBytes += result.Bytes;
      if (context.ConfFileBytes > kMaxConfBytesPerRun) {
        logger.Error("conffile \"%s\" takes this run's configuration past 64 MiB",
                     kOptionErrorExitCode, name);
      }
      return;
    case cfNotRegular:
      logger.Error("conffile \"%s\" is not a regular file", kOptionErrorExitCode, name);
    case cfUnreadable:
      logger.Error("conffile \"%s\" cannot be read (error %d)", kOptionErrorExitCode, name,
                   result.Error);
    case cfTooLarge:
      logger.Error("conffile \"%s\" is larger than 16 MiB", kOptionErrorExitCode, name);
    case cfNotText: logger.Error("conffile \"%s\" is not a text file", kOptionErrorExitCode, name);
    case cfNotUtf8:
      logger.Error("conffile \"%s\" has a UTF-8 byte-order mark but is not UTF-8",
                   kOptionErrorExitCode, name);
  }
}

// Reads the configuration file `name` and parses it at once, so its entries take effect where
// the naming entry stands. Counts the nesting while it parses.
void ParseConfFile(TOptionsKestrove& options, TToolContext& context, const std::string& name) {
  if (context.ConfFileDepth >= kMaxConfFileDepth) {
    context.Logger.Error("conffile \"%s\" is nested deeper than 64 levels", kOptionErrorExitCode,
                         name);
  }
  TParamList list(okFile);
  LoadConfFile(context, list, name);
  ++context.ConfFileDepth;
  options.Parse(list);
  --context.ConfFileDepth;
}

// Refuses a pattern or exclude name whose meaning hides in characters that cannot be seen, as no
// file name on disk matches it as meant: an exclude would protect nothing and a pattern find
// nothing. In a configuration file, a blank followed by '#' or ';' starts what its writer took
// for a comment; it is looked for first, since its blank would otherwise be reported as part of
// the value. Then a blank at either end (a CR from a script with CR LF line ends, "--pattern =
// *.log", a pasted no-break space) and a control character anywhere (a line end inside quotes).
void RefuseHiddenText(TOptionsKestrove& options, TToolContext& context, TOptionBasic& option,
                      const std::string& value) {
  const TOptionOrigin& origin = option.CurrentValue().Origin();
  if (origin.Kind == okFile && HasCommentTail(value)) {
    context.Logger.Error(
        "line \"%s\" of conffile \"%s\" has a comment after its value; put comments on lines of "
        "their own",
        kOptionErrorExitCode, options.CurrentEntry(), origin.FileName);
  }
  if (HasBlankAtEitherEnd(value) || HoldsControl(value)) {
    options.ReportError(&option, erInvalidValue, value);
  }
}

void ToolValueSet(TOptionsKestrove& options, TToolContext& context, TOptionBasic& option) {
  TLogger& logger = context.Logger;
  switch (option.ID) {
    case idConfFile: {
      const std::string name = option.ValueText();
      if (context.ConfFileNames.Contains(name)) {
        logger.Error(
            "Recursive conffile definition to \"%s\" detected (last definition was in \"%s\")",
            kOptionErrorExitCode, name, option.CurrentValue().Origin().GetText());
      }
      context.ConfFileNames.Add(name);
      ParseConfFile(options, context, name);
      break;
    }
    case idLogFile: logger.LogFile = platform::ToNative(option.ValueText()); break;
    case idPattern: {
      const std::string pattern = option.ValueText();
      RefuseHiddenText(options, context, option, pattern);
      if (FindChar('\\', pattern)) {
        logger.Error("path separator \\ is not allowed in pattern.", kOptionErrorExitCode);
      }
      if (FindChar('/', pattern)) {
        logger.Error("path separator / is not allowed in pattern.", kOptionErrorExitCode);
      }
      break;
    }
    case idVerbose:
      logger.Verbose = static_cast<std::uint8_t>(static_cast<TOptionInteger&>(option).Value());
      break;
    case idExclude: {
      const std::string& name = option.CurrentValue().GivenText;
      RefuseHiddenText(options, context, option, name);
      if (FindAnyChar("*?\\/", name, 1)) {
        logger.Error(
            "Wildcards ? and * nor path separator \\ are not supported in exclude file names.",
            kOptionErrorExitCode);
      }
      break;
    }
    case idKeepScope: {
      // Blanks around a keyword cannot change it; anything else that is not one of the two is
      // another cleanup than the one typed.
      const std::string& given = option.CurrentValue().GivenText;
      const std::string scope = TrimBy(given, IsSpace);
      if (scope != "directory" && scope != "tree") {
        options.ReportError(&option, erInvalidValue, given);
      }
      break;
    }
    case idExcludeDir: {
      const std::string& name = option.CurrentValue().GivenText;
      RefuseHiddenText(options, context, option, name);
      if (FindAnyChar("*?\\/", name, 1)) {
        logger.Error(
            "Wildcards ? and * nor path separator \\ are not supported in exclude directory "
            "names.",
            kOptionErrorExitCode);
      }
      break;
    }
    // The time stamp starts every line: a control character in its format would break lines or
    // reach the terminal, so it is shown as '?' like any text the user gave.
    case idTimeStampFormat:
      logger.TimeStampFormat = Showable(option.CurrentValue().GetText());
      break;
    // A size that is not one must not become another cleanup: refused before anything is read.
    case idMaxSize:
    case idMinFree: {
      const std::string& value = option.CurrentValue().GivenText;
      if (!ParseSizeLimit(value, option.ID == idMinFree, nullptr)) {
        options.ReportError(&option, erInvalidValue, value);
      }
      break;
    }
    case idJson:
      // From here on standard output takes JSON Lines; an error ends them with a summary.
      logger.Json = static_cast<TOptionBoolean&>(option).Value();
      logger.SetExitRecord([](int code) { return SummaryObject(TRunTotals(), code); });
      break;
    default: break;
  }
}

}  // namespace

bool TConfFileNames::NameLess::operator()(const std::string& a, const std::string& b) const {
  return CompareFileNames(a, b) < 0;
}

bool TConfFileNames::Contains(const std::string& name) const {
  if (names_.count(name) != 0) return true;
  platform::FileIdentity identity;
  if (!platform::GetFileIdentity(name, &identity)) return false;
  for (const platform::FileIdentity& known : identities_) {
    if (known == identity) return true;
  }
  return false;
}

void TConfFileNames::Add(const std::string& name) {
  names_.insert(name);
  platform::FileIdentity identity;
  if (platform::GetFileIdentity(name, &identity)) identities_.push_back(identity);
  // A link the file was named by is the configuration's too: removing it loses the file for the
  // next run. Its identity is no file's, so the recursion check is not changed by it.
  platform::FileIdentity entry;
  if (platform::GetEntryIdentity(name, &entry) && !(entry == identity))
    identities_.push_back(entry);
}

TOptionPattern& DefineToolOptions(TOptionsKestrove& options, TToolContext& context) {
  // Relative file and directory values expand against the same path as everything else.
  options.ProgramPath = context.ProgramPath;
  auto add = [&options](auto option) -> decltype(*option)& {
    auto& added = *option;
    options.Add(std::move(option));
    return added;
  };
  add(std::make_unique<TOptionAge>(
      idAgeMin,
      "Minimum age in days, or with a unit min, h, d or w (36h). If not given, 0 is assumed, or no "
      "age rule with --max-size or --min-free.",
      std::vector<std::string>{"a", "AgeMin"}));
  auto& directory = add(std::make_unique<TOptionDirectory>(
      idDirectory, "Directory to work in. If option is not given, the program's directory is used.",
      vmRequired, true, false, true, std::vector<std::string>{"D", "directory"}));
  directory.ValueName = "workdir";
  directory.DefaultValue->SetText(TOptionValueFileObject::ExpandPath("", "", context.ProgramPath));
  add(std::make_unique<TOptionBoolean>(idFake,
                                       "Do not really delete, just show what would be deleted.",
                                       vmOptional, false, std::vector<std::string>{"f", "fake"}));
  add(std::make_unique<TOptionBoolean>(idHelp, "Shows the help and quits.", vmNone, false,
                                       std::vector<std::string>{"h", "?", "help"}));
  add(std::make_unique<TOptionFile>(idConfFile,
                                    "Filename for an additional configuration file. "
                                    "PROGRAMNAME.CONF in program directory is always read first.",
                                    vmRequired, true, false, true,
                                    std::vector<std::string>{"c", "conffile"}))
      .ValueName = "existing config filename";
  add(std::make_unique<TOptionInteger>(
          idKeep, "Keep at least this number of objects. If not given, 0 is assumed.", 0, 0,
          kMaxCount, true, std::vector<std::string>{"k", "keep"}))
      .ValueName = "count";
  add(std::make_unique<TOptionFile>(idLogFile, "Append output to file LOGFILE.", vmRequired, true,
                                    true, false, std::vector<std::string>{"l", "logfile"}));
  auto& pattern = add(std::make_unique<TOptionPattern>(
      idPattern, "Pattern for the file names to treat. At least once required.", "pattern",
      vmRequired, false, false, "", std::vector<std::string>{"p", "pattern"}));
  const std::string defaultStamp = "c ";
  add(std::make_unique<TOptionText>(
      idTimeStampFormat,
      "Format for time stamp. Default is \"" + defaultStamp + "\". See docs for more info.",
      "format", vmRequired, true, true, defaultStamp,
      std::vector<std::string>{"t", "timestampformat"}));
  add(std::make_unique<TOptionInteger>(
      idVerbose, "Set the verbose level. If not given, 1 is assumed (0=no output except errors).",
      1, 0, 255, true, std::vector<std::string>{"v", "verbose"}));
  add(std::make_unique<TOptionBoolean>(idVersion, "Print the version of this program and quit.",
                                       vmOptional, false,
                                       std::vector<std::string>{"V", "version"}));
  add(std::make_unique<TOptionText>(idExclude, "Exclude this file. May occur multiple times.",
                                    "exclude", vmRequired, false, false, "",
                                    std::vector<std::string>{"x", "exclude"}));
  add(std::make_unique<TOptionBoolean>(idJson,
                                       "Write JSON Lines to standard output instead of text lines.",
                                       vmOptional, false, std::vector<std::string>{"json"}));
  add(std::make_unique<TOptionBoolean>(
      idRecurse, "Also clean every subdirectory of the working directory.", vmOptional, false,
      std::vector<std::string>{"r", "recurse"}));
  add(std::make_unique<TOptionInteger>(
          idMaxDepth, "How many levels of subdirectories -r enters; 0 enters none.", 255, 0, 255,
          true, std::vector<std::string>{"max-depth"}))
      .ValueName = "levels";
  add(std::make_unique<TOptionText>(
      idKeepScope,
      "directory: each directory keeps its own count. tree: one list for the whole tree.", "scope",
      vmRequired, true, false, "directory", std::vector<std::string>{"keep-scope"}));
  add(std::make_unique<TOptionText>(
      idExcludeDir, "Do not enter subdirectories of this name. May occur multiple times.", "name",
      vmRequired, false, false, "", std::vector<std::string>{"exclude-dir"}));
  add(std::make_unique<TOptionBoolean>(
      idRemoveEmptyDirs, "Remove the subdirectories that this run emptied.", vmOptional, false,
      std::vector<std::string>{"remove-empty-dirs"}));
  add(std::make_unique<TOptionText>(idMaxSize,
                                    "Delete the oldest files while the matching files total more "
                                    "than this (bytes, or with K, M, G or T).",
                                    "size", vmRequired, true, false, "",
                                    std::vector<std::string>{"max-size"}));
  add(std::make_unique<TOptionText>(idMinFree,
                                    "Delete the oldest files while the file system has less free "
                                    "space than this (bytes, K, M, G, T, or N%).",
                                    "size", vmRequired, true, false, "",
                                    std::vector<std::string>{"min-free"}));

  options.OnOption = [&options, &context](TOptions&, TOptionBasic& option, std::string&,
                                          const TOptionOrigin&,
                                          bool&) { ToolOptionFound(options, context, option); };
  options.OnValueAdded = [&options, &context](TOptionBasic& option) {
    ToolValueSet(options, context, option);
  };
  return pattern;
}

void ParseToolOptions(TOptionsKestrove& options, TToolContext& context) {
  TParamList list(okFile);
  // The default file is passed over only when there is no entry of its name at all. One that is
  // there but cannot serve (a dangling link, a directory, an unreadable file) is refused like any
  // other: its --fake or exclude lines must not vanish in silence.
  const std::string defaultConf = ChangeFileExt(context.ProgramPath, ".conf");
  if (platform::EntryExists(defaultConf)) {
    LoadConfFile(context, list, defaultConf);
    context.ConfFileNames.Add(defaultConf);
    ++context.ConfFileDepth;
    options.Parse(list);
    --context.ConfFileDepth;
  }
  list.Clear();
  list.Origin.Kind = okCommandLine;
  for (const std::string& arg : context.Args) list.Add(arg);
  options.Parse(list);
}

void RefuseMinFreeWithoutOneList(const TOptionsKestrove& options, bool recurse, bool treeScope,
                                 TLogger& logger) {
  if (options.GetByID(idMinFree)->IsSet() && recurse && !treeScope) {
    logger.Error("option --min-free needs --keep-scope=tree when -r is given",
                 kOptionErrorExitCode);
  }
}

void DumpToolOptions(const TOptionsKestrove& options, const TToolContext& context) {
  TLogger& logger = context.Logger;
  // The arguments and values are shown as every message shows text the user gave: one line each.
  logger.LogLn(3, std::to_string(context.Args.size()) + " command line param(s):");
  for (size_t i = 0; i < context.Args.size(); ++i) {
    logger.LogLn(3, std::to_string(i + 1) + "=\"" + Showable(context.Args[i]) + "\"");
  }
  logger.LogLn(3, "Options and their values:");
  for (size_t i = 0; i < options.Count(); ++i) {
    logger.LogLn(3, Showable(options.Get(i).Describe()));
  }
}

}  // namespace kestrove
