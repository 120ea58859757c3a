// The walk over a tree of directories for -r: depth-first, each directory visited (scanned and
// cleaned by the caller) before the walk goes deeper, its subdirectories then entered in ordinal
// order of their names. Every subdirectory is opened relative to its parent's open directory and
// must be the directory the parent's enumeration saw; links, junctions and reparse points are
// never entered, nor directories on another file system. At most one open directory per level
// is held at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "platform/platform.h"
#include "support/logger.h"

namespace kestrove {

// The deepest --max-depth; a directory below it is an error, not a choice.
inline constexpr int kMaxTreeDepth = 255;

// What decides which subdirectories the walk enters.
struct TWalkSettings {
  // Levels of subdirectories entered: the working directory is level 0, its subdirectories
  // level 1. With kMaxTreeDepth a directory at the next level is reported as an error; with a
  // smaller value the walk stops there in silence.
  int MaxDepth = kMaxTreeDepth;
  // Names of subdirectories never entered (8-bit), compared as exclude names are (SameFileName),
  // at every depth.
  std::vector<std::string> ExcludeDirs;
  // When set (directory scope with --remove-empty-dirs): called, bottom-up, for each subdirectory
  // the run emptied (it held at least one entry, all could be read, and every one was removed:
  // its names, as the visit counted them in RemovedNames, and its subdirectories removed this
  // way), with its parent's open directory, the directory and its path. Returns whether it was
  // removed (in fake mode: would be).
  std::function<bool(const platform::DirectoryScan& parent, const TScannedDirectory& directory,
                     const platform::NativeString& path)>
      RemoveEmptied;
};

// Whether a directory that held `entries` entries at its scan (`complete`: all of them read) is
// emptied once `removed` of them are removed. Never one that was empty before the run.
inline bool Emptied(std::uint64_t entries, bool complete, std::uint64_t removed) {
  return complete && entries > 0 && removed == entries;
}

// Visits one directory: scans it (the root, `opened` null, by `path`; any other through
// `opened`) and cleans it. `path` is the directory as lines show it, with a trailing separator
// (the root: as the run settings name it). Fills *scan's Directory and Subdirectories.
using TVisitDirectory = std::function<void(const platform::NativeString& path, TTreeScan* scan)>;

// Walks the tree below `root` (native, as the run settings name it), calling `visit` for the root
// and then for every subdirectory entered, depth-first. A subdirectory that cannot be opened, or
// is no longer the directory its parent's enumeration saw, gives the level-0 line "reading
// directory %s - failed with error %d" (the system's error number, or 2); one deeper than
// kMaxTreeDepth levels "not entering directory %s: deeper than 255 levels" (level 0); one on
// another file system the level-3 line "not entering directory %s: another file system". The
// walk goes on after each. Returns whether any level-0 line was written (the run's exit code 5).
// Opens `directory` again, closed by its walk: component by component from the nearest directory
// still open (the working directory), each checked against the identity its parent's enumeration
// saw, never by path. Returns it, or null with *error set to the OS error number of a failed open
// or to kEntryGone (2) when a directory on the way is no longer the one scanned.
std::unique_ptr<platform::DirectoryScan> ReopenDirectory(const TScannedDirectory& directory,
                                                         int* error);

bool WalkTree(const platform::NativeString& root, const TWalkSettings& settings, TLogger& logger,
              const TVisitDirectory& visit);

}  // namespace kestrove
