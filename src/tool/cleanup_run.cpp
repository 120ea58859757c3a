#include "tool/cleanup_run.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "filelist/file_list.h"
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
    const int error = removal.file.RemoveFromDisk();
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
  const TDirectoryRef directory = list.GetItem(0)->FileRef().Directory;
  if (!directory || !directory->Handle) return 0;
  std::uint64_t available = 0;
  std::uint64_t total = 0;
  const int error = directory->Handle->ReadFreeSpace(&available, &total);
  if (error != 0) return error;
  rules->MinFree = settings.MinFree->FreeBytesWanted(total);
  rules->FreeBytes = available;
  return 0;
}

}  // namespace

int RunCleanup(const TCleanupSettings& settings, TLogger& logger,
               const std::function<void()>& afterScan, const TClock* clock, TDiskInterface* disk) {
  TFileList list(logger, clock, disk);

  logger.LogFmtLn(3, "starting pattern search loop in directory %s:", settings.WorkDir);
  // The run's own log file, when it exists by the scan, is never listed: the run's writes change
  // it, and no run may remove its own record.
  if (!logger.LogFile.empty()) {
    TRealDiskInterface realDisk;
    const TDiskInterface& files = disk ? *disk : realDisk;
    platform::FileIdentity identity;
    if (files.ReadIdentity(logger.LogFile, &identity)) list.LeaveOut(identity);
  }
  // Nor is a configuration file it read: a run must not remove what it runs from.
  for (const platform::FileIdentity& identity : settings.ConfFiles) list.LeaveOut(identity);
  std::vector<platform::NativeString> patterns;
  patterns.reserve(settings.Patterns.size());
  for (const std::string& pattern : settings.Patterns)
    patterns.push_back(platform::ToNative(pattern));
  // One enumeration serves every pattern; the lines still come pattern by pattern.
  const int readError = list.ScanDirectory(
      platform::ToNative(settings.WorkDir), patterns, logger, settings.ExcludeNames, [&](size_t i) {
        logger.LogFmtLn(3, "starting pattern search loop in directory %s with pattern %s",
                        settings.WorkDir, settings.Patterns[i]);
      });
  TCleanupReport::ReportFound(logger, settings, list);

  if (afterScan) afterScan();

  TPlanSettings rules;
  rules.Reference = list.Reference.Utc;
  rules.AgeTicks = settings.Age.Ticks();
  rules.AgeRule = settings.AgeRule;
  rules.KeepCount = settings.KeepCount;
  if (settings.MaxSize) rules.MaxSize = settings.MaxSize->Amount;
  const int freeSpaceError = ReadFreeSpace(settings, list, &rules);
  if (freeSpaceError != 0) {
    logger.LogFmtLn(0, "reading free space of directory %s - failed with error %d",
                    settings.WorkDir, freeSpaceError);
  }
  const TCleanupPlan plan = PlanCleanup(TListSource(list), rules);
  TCleanupReport report(logger, settings, list, plan);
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
  // A directory that could not be read was reported by the scan; the run still handles what it
  // read, but must not end as a success.
  return report.Finish(readError != 0 || freeSpaceError != 0 ? kDeleteFailedExitCode : 0);
}

}  // namespace kestrove
