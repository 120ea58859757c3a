/*
 * Walks a directory tree depth-first. TTreeWalker visits a directory through the caller's
 * callback, then takes the subdirectories it collected and sorts them by name. It descends into
 * each one that is not excluded, not too deep, and can be opened relative to the parent's open
 * handle. A directory's handle is released once its children are done, except at level 0, and the
 * emptied-directory removal then runs bottom-up. ReopenDirectory later rebuilds a handle by
 * walking down from the nearest ancestor still open. WalkTree runs one walker and reports whether
 * any failure was logged.
 */
#include "filelist/tree_walk.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "support/paths.h"

namespace kestrove {
namespace {

using platform::DirectoryScan;
using platform::NativeChar;
using platform::NativeString;

// Holds, for one WalkTree call, references to the settings, logger and visit callback, which must
// outlive it, together with the folded exclude set and the failure flag.
class TTreeWalker {
 public:
  TTreeWalker(const TWalkSettings& settings, TLogger& logger, const TVisitDirectory& visit)
      : settings_(settings), logger_(logger), visit_(visit) {
    NativeString key;
    // Exclude names are folded once here, so each lookup in IsExcluded folds only the candidate
    // name.
    for (const std::string& name : settings.ExcludeDirs) {
      platform::FoldExcludeName(platform::ToNative(name), &key);
      excluded_.insert(key);
    }
  }

  // Visits the directory `path` (opened as scan->Opened, or the root) at `level`, then walks
  // its subdirectories. Returns whether the directory was removed as emptied.
  bool Walk(const NativeString& path, TTreeScan scan, int level) {
    visit_(path, &scan);
    // Without an open directory nothing below can be opened, so the branch ends here and counts as
    // not removed.
    if (!scan.Directory || !scan.Directory->Handle) return false;
    // removed starts with the names the visit removed and gains one for each child directory
    // removed below; Emptied compares it against EntryCount.
    std::uint64_t removed = scan.RemovedNames;
    std::vector<TSubdirectory> subdirectories = std::move(scan.Subdirectories);
    std::sort(subdirectories.begin(), subdirectories.end(),
              [](const TSubdirectory& a, const TSubdirectory& b) { return a.Name < b.Name; });
    // The children's paths start with this directory's, as its files' deletion lines show them.
    const NativeString base = AddTrailingBackslash<NativeChar>(path);
    for (const TSubdirectory& sub : subdirectories) {
      if (IsExcluded(sub.Name)) continue;
      const NativeString childPath = AddTrailingBackslash<NativeChar>(base + sub.Name);
      // With MaxDepth 2, a subdirectory at level 3 is skipped. Only when MaxDepth is kMaxTreeDepth
      // is the skip logged and counted as a failure.
      if (level + 1 > settings_.MaxDepth) {
        if (settings_.MaxDepth == kMaxTreeDepth) {
          logger_.LogFmtLn(0, "not entering directory %s: deeper than 255 levels",
                           DiskName{childPath});
          failed_ = true;
        }
        continue;
      }
      int error = 0;
      TTreeScan child;
      // The Parent link lets ReopenDirectory and the removal call reach this directory's ancestors
      // after handles are closed.
      child.Parent = scan.Directory;
      child.Entry = sub;
      child.Opened =
          scan.Directory->Handle->OpenSubdirectory(sub.Name.c_str(), sub.Identity, &error);
      if (!child.Opened) {
        // kNotEntered skips the entry with no line and no failure.
        if (error == DirectoryScan::kNotEntered) continue;
        if (error == DirectoryScan::kOtherFileSystem) {
          logger_.LogFmtLn(3, "not entering directory %s: another file system",
                           DiskName{childPath});
          continue;
        }
        logger_.LogFmtLn(0, "reading directory %s - failed with error %d", DiskName{childPath},
                         DirectoryScan::ErrorNumber(error));
        failed_ = true;
        continue;
      }
      if (Walk(childPath, std::move(child), level + 1)) ++removed;
    }
    // One open directory per level: done with this one, unless it is the working directory,
    // from which every other is reopened.
    if (level == 0) return false;
    // Closing here keeps at most one handle open per level. The parent keeps its own handle, which
    // the removal call below needs.
    scan.Directory->Handle.reset();
    // The && chain calls RemoveEmptied only when it is set, the parent is still open, and Emptied
    // holds for this directory's counts.
    return settings_.RemoveEmptied && scan.Parent && scan.Parent->Handle &&
           Emptied(scan.EntryCount, scan.Complete, removed) &&
           settings_.RemoveEmptied(*scan.Parent->Handle, *scan.Directory, path);
  }

  bool Failed() const { return failed_; }

 private:
  bool IsExcluded(const NativeString& name) {
    // Skips folding when nothing is excluded. key_ is reused so a lookup does not build a new
    // string each time.
    if (excluded_.empty()) return false;
    platform::FoldExcludeName(name, &key_);
    return excluded_.count(key_) != 0;
  }

  const TWalkSettings& settings_;
  TLogger& logger_;
  const TVisitDirectory& visit_;
  std::unordered_set<NativeString> excluded_;
  NativeString key_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<DirectoryScan> ReopenDirectory(const TScannedDirectory& directory, int* error) {
  // The way down from the nearest directory still open (the working directory).
  std::vector<const TScannedDirectory*> way;
  const TScannedDirectory* open = &directory;
  // Collects closed directories from this one upward until one has a handle. For a\b\c with only
  // the working directory open, way holds c, b, a, and reopening runs a, b, c. With no open
  // ancestor, kEntryGone is reported.
  for (; open && !open->Handle; open = open->Parent.get()) way.push_back(open);
  if (!open) {
    *error = DirectoryScan::kEntryGone;
    return nullptr;
  }
  std::unique_ptr<DirectoryScan> current;
  for (auto step = way.rbegin(); step != way.rend(); ++step) {
    // Each step opens relative to the step before, starting from the open ancestor's handle.
    const DirectoryScan& from = current ? *current : *open->Handle;
    std::unique_ptr<DirectoryScan> next =
        from.OpenSubdirectory((*step)->Name.c_str(), (*step)->Identity, error);
    if (!next) {
      // Whatever stands there now is not the directory the walk scanned.
      if (*error == DirectoryScan::kOtherFileSystem || *error == DirectoryScan::kNotEntered)
        *error = DirectoryScan::kEntryGone;
      return nullptr;
    }
    current = std::move(next);
  }
  *error = 0;
  return current;
}

bool WalkTree(const NativeString& root, const TWalkSettings& settings, TLogger& logger,
              const TVisitDirectory& visit) {
  TTreeWalker walker(settings, logger, visit);
  // The root's return value is ignored, since level 0 returns before any removal.
  walker.Walk(root, TTreeScan(), 0);
  return walker.Failed();
}

}  // namespace kestrove
