#include "tool/cleanup_run.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "filelist/file_list.h"
#include "filelist/tree_walk.h"
#include "platform/platform.h"
#include "tool/cleanup_plan.h"
#include "tool/cleanup_report.h"

namespace kestrove {
namespace {

// The most removals done ahead of their lines: a run killed part-way loses at most this many
// lines of files it removed.
constexpr size_t kRemovalBatch = 4096;

// The file list as the plan reads it.
class TListSource final : public TPlanSource {
 public:
  explicit TListSource(const TFileList& list) : list_(list) {}
  int Count() const override { return list_.GetCount(); }
  platform::FileTime LastWrite(int index) const override {
    return list_.GetItem(index)->TimeStamp(ftLastWrite);
  }
  const platform::FileIdentity& Identity(int index) const override {
    return list_.GetItem(index)->Identity();
  }
  std::uint64_t Size(int index) const override { return list_.GetItem(index)->Size(); }
  std::uint64_t FreedBytes(int index, int namesListed) const override {
    const TFileListItem& item = *list_.GetItem(index);
    std::uint32_t links = item.LinkCount();
    // Where the scan does not tell, the directory is asked, for this file alone. A count that
    // cannot be read leaves 0: the file counts as freeing its space, so no further file goes
    // for it.
    if (links == 0) {
      const TFileRef file = item.FileRef();
      if (file.Directory && file.Directory->Handle) {
        file.Directory->Handle->ReadLinkCount(file.Name, &links);
      }
    }
    return links > static_cast<std::uint32_t>(namesListed) ? 0 : item.AllocatedSize();
  }

 private:
  const TFileList& list_;
};

// Carries out the removals a plan decided, a batch at a time, and keeps each name's result until
// the report has written its line. Writes nothing.
class TRemovals final : public TRemovalResults {
 public:
  // Removes the files of `list` that `plan` lets go, at most `batchLimit` names a batch (a file
  // with more names alone); with `fake`, removes nothing.
  TRemovals(const TFileList& list, const TCleanupPlan& plan, size_t batchLimit, bool fake)
      : list_(list), plan_(plan), batchLimit_(batchLimit), fake_(fake) {}

  // Returns the first index from `index` on at which a removal starts (an entry that goes and is
  // its file's first name), or the list's count when none does. In fake mode always the count.
  int NextRemoval(int index) const {
    const int count = plan_.Count();
    if (fake_) return count;
    for (; index < count; ++index) {
      if (StartsRemoval(index)) return index;
    }
    return count;
  }

  // Removes the files whose removals start from `index` on: at most batchLimit names, a file
  // with several names with all of them (alone when they are more). Returns the first index the
  // batch does not cover; the count when `index` is. The results of the batch replace those of
  // the one before, save those of files with several names, which are kept.
  int RemoveBatch(int index);

  int ErrorOf(int index) const override;
  bool AnyNameRemoved(const std::vector<int>& group) const override {
    return removedGroups_.count(group.front()) != 0;
  }

 private:
  // One removal: the order in which the scans found the file, its place in the list, and what
  // it names.
  struct Removal {
    std::uint32_t scanOrder;
    int index;
    TFileRef file;
  };

  bool StartsRemoval(int index) const {
    if (!plan_.Goes(index)) return false;
    const std::vector<int>* group = plan_.GroupOf(index);
    return !group || group->front() == index;
  }
  void Add(int index) {
    const TFileListItem& item = *list_.GetItem(index);
    batch_.push_back({item.ScanOrder, index, item.FileRef()});
  }
  // Removes batch_ in the order the scans found its files and records the results.
  void RemoveInScanOrder();
  // Removes `file` through its directory, opened again when its tree walk closed it: one
  // directory at a time, kept for the files that follow in it.
  int Remove(const TFileRef& file) {
    if (!file.Directory || file.Directory->Handle) return file.RemoveFromDisk();
    if (file.Directory != reopenedFor_) {
      reopened_.reset();
      reopenedFor_ = file.Directory;
      reopened_ = ReopenDirectory(*file.Directory, &reopenError_);
    }
    return reopened_ ? file.RemoveThrough(*reopened_) : reopenError_;
  }

  const TFileList& list_;
  const TCleanupPlan& plan_;
  const size_t batchLimit_;
  const bool fake_;
  std::vector<Removal> batch_;
  // The failures of the current batch by index (single names only), sorted.
  std::vector<std::pair<int, int>> failures_;
  // The result of every name removed with its group, and the groups (by their first index) of
  // which at least one name was removed.
  std::unordered_map<int, int> groupErrors_;
  std::unordered_set<int> removedGroups_;
  // The directory opened again for the removals of its files, or why it could not be.
  TDirectoryRef reopenedFor_;
  std::unique_ptr<platform::DirectoryScan> reopened_;
  int reopenError_ = 0;
};

int TRemovals::RemoveBatch(int index) {
  const int count = plan_.Count();
  if (fake_ || index >= count) return count;
  batch_.clear();
  failures_.clear();
  int next = index;
  for (; next < count; ++next) {
    if (!StartsRemoval(next)) continue;
    if (const std::vector<int>* group = plan_.GroupOf(next)) {
      if (!batch_.empty() && batch_.size() + group->size() > batchLimit_) break;
      for (const int member : *group) Add(member);
    } else {
      if (batch_.size() >= batchLimit_) break;
      Add(next);
    }
  }
  RemoveInScanOrder();
  return next;
}

// The system serves removals in its directory's order from warm caches, on a large directory
// about twice as fast as in age order. The removals go through TFileRefs, so they do not touch
// the items again (out of list order each would be a cache miss).
void TRemovals::RemoveInScanOrder() {
  std::sort(batch_.begin(), batch_.end(), [](const Removal& a, const Removal& b) {
    return a.scanOrder != b.scanOrder ? a.scanOrder < b.scanOrder : a.index < b.index;
  });
  for (const Removal& removal : batch_) {
    const int error = Remove(removal.file);
    if (const std::vector<int>* group = plan_.GroupOf(removal.index)) {
      groupErrors_[removal.index] = error;
      if (error == 0) removedGroups_.insert(group->front());
    } else if (error != 0) {
      failures_.emplace_back(removal.index, error);
    }
  }
  std::sort(failures_.begin(), failures_.end());
}

int TRemovals::ErrorOf(int index) const {
  if (fake_) return 0;
  if (plan_.GroupOf(index)) {
    const auto found = groupErrors_.find(index);
    return found == groupErrors_.end() ? 0 : found->second;
  }
  const auto failure =
      std::lower_bound(failures_.begin(), failures_.end(), std::make_pair(index, INT_MIN));
  return failure != failures_.end() && failure->first == index ? failure->second : 0;
}

// Sets the free-space target of *rules, and the free space it starts from, for the run with
// `settings` over `list`: read once, through the directory the scan opened, before the first
// removal. Returns 0, or the error number of a read that failed; the target then calls for no
// file (a run that cannot tell the free space removes nothing for it).
int ReadFreeSpace(const TCleanupSettings& settings, const TFileList& list, TPlanSettings* rules) {
  if (!settings.MinFree || list.GetCount() == 0) return 0;
  // Through the working directory, which stays open for the whole run: in tree scope a
  // subdirectory is closed after its scan.
  const TScannedDirectory* directory = list.GetItem(0)->FileRef().Directory.get();
  while (directory && directory->Parent) directory = directory->Parent.get();
  if (!directory || !directory->Handle) return platform::DirectoryScan::kEntryGone;
  std::uint64_t available = 0;
  std::uint64_t total = 0;
  const int error = directory->Handle->ReadFreeSpace(&available, &total);
  if (error != 0) return error;
  rules->MinFree = settings.MinFree->FreeBytesWanted(total);
  rules->FreeBytes = available;
  return 0;
}

// The names removed by a list's cleanup, by their directory.
using TRemovedNames = std::unordered_map<const TScannedDirectory*, std::uint64_t>;

// Leaves the run's own log file and configuration files out of `list`'s scans.
void LeaveOutRunFiles(const TCleanupSettings& settings, const TLogger& logger, TDiskInterface* disk,
                      TFileList* list) {
  // The run's own log file, when it exists by the scan, is never listed: the run's writes change
  // it, and no run may remove its own record.
  if (!logger.LogFile.empty()) {
    TRealDiskInterface realDisk;
    const TDiskInterface& files = disk ? *disk : realDisk;
    platform::FileIdentity identity;
    if (files.ReadIdentity(logger.LogFile, &identity)) list->LeaveOut(identity);
  }
  // Nor is a configuration file it read: a run must not remove what it runs from.
  for (const platform::FileIdentity& identity : settings.ConfFiles) list->LeaveOut(identity);
}

// Scans the directory `path` (native; named `settings.WorkDir` in the lines) into `list`, with
// the level-3 lines of its patterns; `tree` as ScanDirectory takes it. Returns the scan's error.
int ScanInto(const TCleanupSettings& settings, const platform::NativeString& path, TLogger& logger,
             TFileList* list, TTreeScan* tree) {
  logger.LogFmtLn(3, "starting pattern search loop in directory %s:", settings.WorkDir);
  std::vector<platform::NativeString> patterns;
  patterns.reserve(settings.Patterns.size());
  for (const std::string& pattern : settings.Patterns)
    patterns.push_back(platform::ToNative(pattern));
  // One enumeration serves every pattern; the lines still come pattern by pattern.
  return list->ScanDirectory(
      path, patterns, logger, settings.ExcludeNames,
      [&](size_t i) {
        logger.LogFmtLn(3, "starting pattern search loop in directory %s with pattern %s",
                        settings.WorkDir, settings.Patterns[i]);
      },
      tree);
}

// Decides and carries out the cleanup of the scanned `list` and reports it, up to the end of its
// deletions. Adds what it did to *totals. Returns whether a deletion failed or the free space
// could not be read.
bool CleanList(const TCleanupSettings& settings, TLogger& logger, const TFileList& list,
               TRunTotals* totals, TRemovedNames* removedNames = nullptr) {
  TPlanSettings rules;
  rules.Reference = list.Reference.Utc;
  rules.AgeTicks = settings.Age.Ticks();
  rules.AgeRule = settings.AgeRule;
  rules.KeepCount = settings.KeepCount;
  if (settings.MaxSize) rules.MaxSize = settings.MaxSize->Amount;
  const int freeSpaceError = ReadFreeSpace(settings, list, &rules);
  if (freeSpaceError != 0) {
    logger.LogFmtLn(0, "reading free space of directory %s - failed with error %d",
                    settings.WorkDir, platform::DirectoryScan::ErrorNumber(freeSpaceError));
  }
  const TCleanupPlan plan = PlanCleanup(TListSource(list), rules);
  TCleanupReport report(logger, settings, list, plan, *totals);
  report.ReportRules();
  report.ReportStart();

  // No removal goes unrecorded: a log file that is to take the removal lines must be writable
  // before the first removal. A run that removes nothing never creates it.
  if (plan.FilesGoing() > 0 && !settings.Fake && logger.Verbose >= 1) logger.OpenLogFile();

  // Without a log file no line can end the run, so files are removed ahead of their lines, in
  // batches of at most kRemovalBatch names, each batch's lines written and standard output
  // flushed before the next batch starts: a run killed part-way loses at most one batch's lines.
  // A log file that cannot be written must stop the run before the next removal, so with one
  // each file is removed just before its line.
  TRemovals removals(list, plan, logger.LogFile.empty() ? kRemovalBatch : 1, settings.Fake);
  for (int index = 0; index < plan.Count();) {
    const int first = removals.NextRemoval(index);
    report.ReportEntries(index, first, removals);
    logger.Flush();
    const int end = removals.RemoveBatch(first);
    report.ReportEntries(first, end, removals);
    index = end;
  }
  const bool deletionFailed = report.FinishList();
  *totals = report.Totals();
  if (removedNames) *removedNames = report.RemovedNames();
  return deletionFailed || freeSpaceError != 0;
}

// Removes (or in fake mode only reports) the emptied directory `directory`, an entry of
// `parent`, and reports it. Returns whether it counts as removed; sets *failed on a failure.
bool RemoveEmptied(const platform::DirectoryScan& parent, const TScannedDirectory& directory,
                   const platform::NativeString& path, TLogger& logger, TRunTotals* totals,
                   bool* failed) {
  const int error =
      totals->Fake ? 0 : parent.RemoveSubdirectory(directory.Name.c_str(), directory.Identity);
  return TCleanupReport::ReportDirectoryRemoval(logger, path, error, totals, failed);
}

// Scans and cleans one directory: the whole run without -r, one directory of a tree in directory
// scope, where `settings.WorkDir` names that directory and `tree` carries its open directory in
// and its subdirectories out. Adds what it did to *totals. Returns 0, or kDeleteFailedExitCode
// when a deletion failed or the directory could not be read.
int CleanDirectory(const TCleanupSettings& settings, const platform::NativeString& path,
                   TLogger& logger, const std::function<void()>& afterScan, const TClock& clock,
                   TDiskInterface* disk, TRunTotals* totals, TTreeScan* tree) {
  TFileList list(logger, &clock, disk);
  LeaveOutRunFiles(settings, logger, disk, &list);
  const int readError = ScanInto(settings, path, logger, &list, tree);
  TCleanupReport::ReportFound(logger, settings, list);
  if (afterScan) afterScan();
  TRemovedNames removed;
  const bool deletionFailed = CleanList(settings, logger, list, totals, &removed);
  if (tree && tree->Directory) tree->RemovedNames = removed[tree->Directory.get()];
  // A directory that could not be read was reported by the scan; the run still handles what it
  // read, but must not end as a success.
  return deletionFailed || readError != 0 ? kDeleteFailedExitCode : 0;
}

// Tree scope: one list for the whole tree, scanned directory by directory in walk order, then
// decided and cleaned as one. Returns 0 or kDeleteFailedExitCode.
int CleanTree(const TCleanupSettings& settings, const TWalkSettings& walk, TLogger& logger,
              const std::function<void()>& afterScan, const TClock& clock, TDiskInterface* disk,
              TRunTotals* totals) {
  TFileList list(logger, &clock, disk);
  LeaveOutRunFiles(settings, logger, disk, &list);
  TCleanupSettings local = settings;
  bool readFailed = false;
  // The directories in walk order, for the removal of the emptied ones once the files are done.
  struct Scanned {
    std::shared_ptr<const TScannedDirectory> Directory;
    platform::NativeString Path;
    std::uint64_t Entries;
    bool Complete;
    std::uint64_t RemovedSubdirectories;
  };
  std::vector<Scanned> scanned;
  const bool walkFailed =
      WalkTree(platform::ToNative(settings.WorkDir), walk, logger,
               [&](const platform::NativeString& path, TTreeScan* scan) {
                 local.WorkDir = scan->Opened ? platform::FromNative(path) : settings.WorkDir;
                 if (ScanInto(local, path, logger, &list, scan) != 0) readFailed = true;
                 if (settings.RemoveEmptyDirs && scan->Directory && scan->Parent)
                   scanned.push_back({scan->Directory, path, scan->EntryCount, scan->Complete, 0});
               });
  TCleanupReport::ReportFound(logger, settings, list);
  if (afterScan) afterScan();
  TRemovedNames removed;
  bool failed = CleanList(settings, logger, list, totals, &removed);
  // Deepest first: a directory's subdirectories come after it in walk order.
  std::unordered_map<const TScannedDirectory*, std::uint64_t> removedSubdirectories;
  for (auto at = scanned.rbegin(); at != scanned.rend(); ++at) {
    const TScannedDirectory& directory = *at->Directory;
    const std::uint64_t gone = removed[&directory] + removedSubdirectories[&directory];
    if (!Emptied(at->Entries, at->Complete, gone)) continue;
    const TScannedDirectory& parent = *directory.Parent;
    bool removedIt = false;
    if (totals->Fake) {
      removedIt = TCleanupReport::ReportDirectoryRemoval(logger, at->Path, 0, totals, &failed);
    } else {
      // The parent was closed after its scan unless it is the working directory: reopened from
      // there, checked, as for the removal of files.
      int error = 0;
      std::unique_ptr<platform::DirectoryScan> reopened;
      if (!parent.Handle) reopened = ReopenDirectory(parent, &error);
      const platform::DirectoryScan* through = parent.Handle ? parent.Handle.get() : reopened.get();
      removedIt = through ? RemoveEmptied(*through, directory, at->Path, logger, totals, &failed)
                          : TCleanupReport::ReportDirectoryRemoval(logger, at->Path, error, totals,
                                                                   &failed);
    }
    if (removedIt) ++removedSubdirectories[&parent];
  }
  return failed || readFailed || walkFailed ? kDeleteFailedExitCode : 0;
}

// One clock reading for a whole run: every directory's list measures ages from it.
class TOnceClock final : public TClock {
 public:
  explicit TOnceClock(const platform::ClockReading& reading) : reading_(reading) {}
  platform::ClockReading Now() const override { return reading_; }

 private:
  platform::ClockReading reading_;
};

}  // namespace

int RunCleanup(const TCleanupSettings& settings, TLogger& logger,
               const std::function<void()>& afterScan, const TClock* clock, TDiskInterface* disk) {
  const TOnceClock once(clock ? clock->Now() : platform::ReadClock());
  TRunTotals totals;
  totals.Fake = settings.Fake;
  int exitCode = 0;
  totals.CountDirs = settings.Recurse && settings.RemoveEmptyDirs;
  TWalkSettings walk;
  walk.MaxDepth = settings.MaxDepth;
  walk.ExcludeDirs = settings.ExcludeDirs;
  bool dirFailed = false;
  if (settings.RemoveEmptyDirs && !settings.TreeScope) {
    walk.RemoveEmptied = [&](const platform::DirectoryScan& parent,
                             const TScannedDirectory& directory,
                             const platform::NativeString& path) {
      return RemoveEmptied(parent, directory, path, logger, &totals, &dirFailed);
    };
  }
  if (!settings.Recurse) {
    exitCode = CleanDirectory(settings, platform::ToNative(settings.WorkDir), logger, afterScan,
                              once, disk, &totals, nullptr);
  } else if (settings.TreeScope) {
    exitCode = CleanTree(settings, walk, logger, afterScan, once, disk, &totals);
  } else {
    // Directory scope: each directory is a cleanup of its own, done before the walk goes deeper,
    // its lines naming it as the working directory.
    TCleanupSettings local = settings;
    const bool walkFailed = WalkTree(
        platform::ToNative(settings.WorkDir), walk, logger,
        [&](const platform::NativeString& path, TTreeScan* scan) {
          local.WorkDir = scan->Opened ? platform::FromNative(path) : settings.WorkDir;
          if (CleanDirectory(local, path, logger, afterScan, once, disk, &totals, scan) != 0)
            exitCode = kDeleteFailedExitCode;
        });
    if (walkFailed || dirFailed) exitCode = kDeleteFailedExitCode;
  }
  return TCleanupReport::FinishRun(logger, totals, exitCode);
}

}  // namespace kestrove
