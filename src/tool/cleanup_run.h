// The cleanup run: scans the working directory (with -r, its tree) for every pattern into an
// age-sorted file list,
// reports what it found, and deletes from the oldest end every file older than the minimum age
// while more than the keep count of files would remain.
//
// It drives three steps: the plan decides (cleanup_plan.h), the removals here carry it out and
// write nothing, and the report writes every line after the scans, the level-2 summary line and,
// in the logger's JSON mode, the JSON objects with the summary object last (cleanup_report.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filelist/disk_interface.h"
#include "platform/platform.h"
#include "support/logger.h"
#include "support/retention.h"

namespace kestrove {

// Exit code of a run in which at least one deletion failed.
inline constexpr int kDeleteFailedExitCode = 5;

// Everything the run needs, filled by the program entry.
struct TCleanupSettings {
  // The directory to scan: a path (8-bit), or empty for the current directory. Shown in messages
  // exactly as held here.
  std::string WorkDir;
  // File-name patterns with the wildcards * and ?, scanned in this order. At least one.
  std::vector<std::string> Patterns;
  // Whole file names (no wildcards, no directory) to leave alone.
  std::vector<std::string> ExcludeNames;
  // Minimum age (whole days, or a number of a unit); only files strictly older are deleted, to
  // the 100 ns tick. AgeText is the value as given, which the "older than" line shows for a unit
  // other than days.
  TAge Age;
  std::string AgeText;
  // Whether there is an age rule at all: not when a size rule is given and the age is not.
  bool AgeRule = true;
  // The size cap (--max-size) and the free-space target (--min-free), each with its value as
  // given for the lines. Unset: no such rule.
  std::optional<TSizeLimit> MaxSize;
  std::string MaxSizeText;
  std::optional<TSizeLimit> MinFree;
  std::string MinFreeText;
  // The run deletes at most as many files as it found minus this number.
  std::int32_t KeepCount = 0;
  // When true nothing is deleted; each deletion is only reported.
  bool Fake = false;
  // The identities of the configuration files the run read (and of the links it read them
  // through): entries with one of them are never listed, like the run's own log file.
  std::vector<platform::FileIdentity> ConfFiles;
  // Whether the subdirectories are cleaned too, each directory on its own (-r).
  bool Recurse = false;
  // With Recurse: how many levels of subdirectories are entered, and the names of subdirectories
  // never entered.
  int MaxDepth = 255;
  std::vector<std::string> ExcludeDirs;
  // With Recurse: one list, one keep count for the whole tree (--keep-scope=tree) instead of one
  // per directory.
  bool TreeScope = false;
  // With Recurse: remove the subdirectories this run emptied, bottom-up (--remove-empty-dirs).
  bool RemoveEmptyDirs = false;
};

// Runs the cleanup with `settings`, reporting through `logger`. Returns 0, or 5 when at least one
// deletion failed or the working directory exists but could not be read (wholly, or an entry of
// it); each is logged at level 0 and the run goes on with what it read. A file whose name names
// another file by the time it is deleted (replaced or rewritten since the scan) is not deleted
// and counts as a failed deletion with error 2. Entries that share an identity (a file renamed
// during the read, hard links) are one file: one keep place, kept or removed with all its names,
// one line per removed name; a name of it already gone when another was removed gets no line.
// The run's own log file, when it exists at the start, and the configuration files it read are
// never listed. The lines come oldest
// first. Without a log file the files are removed in batches of at most 4096 names, each in the
// order the scans found its files, and each batch's lines are written (standard output flushed)
// before the next batch starts, so a run killed part-way loses at most one batch's lines; with one,
// the log file is opened (created when missing) before the first removal, so that a log that cannot
// be written ends the run (exit code 3) before anything is removed, and each file is removed just
// before its line. Requires at least one pattern. The working directory is opened once, and every
// deletion goes through that open directory.
//
// With Recurse the subdirectories are cleaned too (WalkTree, tree_walk.h), each opened relative
// to its parent and checked: in directory scope each directory as a run of its own, written with
// its path as the working directory; in tree scope as one list. A subdirectory that cannot be
// entered or read is reported and makes the result 5; the walk goes on. With RemoveEmptyDirs the
// directories the run emptied are removed bottom-up. The closing line and the summary come once.
//
// Seams for tests (the program passes none): `afterScan` is called after the scan and before the
// first deletion (in directory scope after each directory's scan), so that a test can change the
// disk in between; `clock` is read once for the
// instant ages are measured from and the run's one UTC offset; `disk` is scanned and removed from.
// Null means the real clock and disk.
int RunCleanup(const TCleanupSettings& settings, TLogger& logger,
               const std::function<void()>& afterScan = {}, const TClock* clock = nullptr,
               TDiskInterface* disk = nullptr);

}  // namespace kestrove
