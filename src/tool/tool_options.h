// The tool's twelve options: their definitions, the hooks through which some take effect as they
// are parsed (help, version, configuration files, log file, verbose level, time-stamp format) or
// get checks of their own (pattern, exclude), the order of sources, and the option dump.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "support/logger.h"
#include "tool/kestrove_lib.h"

namespace kestrove {

// The exit code of every option error: an unknown option, a bad value, a refused configuration
// file.
inline constexpr int kOptionErrorExitCode = 1;

// Option IDs: the tool reads its results by these.
enum TToolOptionID : std::uint8_t {
  idAgeMin = 0,
  idFake = 1,
  idHelp = 2,
  idConfFile = 3,
  idKeep = 4,
  idLogFile = 5,
  idPattern = 6,
  idVerbose = 7,
  idVersion = 8,
  idDirectory = 9,
  idExclude = 10,
  idTimeStampFormat = 11,
  idJson = 12,
  idRecurse = 13,
  idMaxDepth = 14,
  idKeepScope = 15,
  idExcludeDir = 16,
  idRemoveEmptyDirs = 17,
  idMaxSize = 18,
  idMinFree = 19,
};

// The configuration files read so far. A file counts as read when its name was met before (names
// compared as the platform's file systems tell them apart: exactly on POSIX, ASCII letters
// without case on Windows) or when it is the same file on disk as one read before (so
// "./x.conf" or a link to a read file cannot start an endless loop).
class TConfFileNames {
 public:
  // Returns whether `name` was read already, by name or by identity.
  bool Contains(const std::string& name) const;
  // Records `name` (and the identity of its file, when it can be read) as read.
  void Add(const std::string& name);
  // The identities of the files read, and of the symbolic links they were named by, which the
  // cleanup never lists.
  const std::vector<platform::FileIdentity>& Identities() const { return identities_; }

 private:
  struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::set<std::string, NameLess> names_;
  std::vector<platform::FileIdentity> identities_;
};

// What the tool's hooks need: the process-wide objects, the process's arguments and where help
// and version go.
struct TToolContext {
  TLogger& Logger;
  TConfFileNames& ConfFileNames;
  // The program's full path, standing for argument 0.
  std::string ProgramPath;
  // Arguments 1 onwards, as the system split them.
  std::vector<std::string> Args;
  // Standard output for the help and version texts, which bypass the logger.
  std::function<void(std::string_view)> Out;
  // How many configuration files are being parsed, one inside the other, right now.
  int ConfFileDepth = 0;
  // The bytes of all configuration files read so far in this run.
  std::size_t ConfFileBytes = 0;
};

// Creates the twelve options in help order, hands the program's path to the option set (for
// relative file and directory values), sets the default working directory (the program's
// directory) and installs the two hooks. Returns the pattern option. `context` must outlive the
// option set.
TOptionPattern& DefineToolOptions(TOptionsKestrove& options, TToolContext& context);

// Parses the default configuration file (the program's path with the extension ".conf"), when it
// exists, and then the command line. Help, version and every option error end the process.
void ParseToolOptions(TOptionsKestrove& options, TToolContext& context);

// Refuses --min-free (given in `options`) where one run has more than one list: with -r
// (`recurse`), unless the whole tree is one list (`treeScope`), every directory keeps its own
// count, and one free-space target cannot be shared among them. Ends the process with an option
// error; returns when the combination is sound.
void RefuseMinFreeWithoutOneList(const TOptionsKestrove& options, bool recurse, bool treeScope,
                                 TLogger& logger);

// Writes the option dump at level 3: the command-line arguments, then every option's Describe,
// each shown as every message shows text the user gave (see Showable).
void DumpToolOptions(const TOptionsKestrove& options, const TToolContext& context);

}  // namespace kestrove
