#include "tool/cleanup_run.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "filelist/file_list.h"
#include "platform/platform.h"

namespace kestrove {
namespace {

// The most removals done ahead of their lines: a run killed part-way loses at most this many
// lines of files it removed.
constexpr size_t kRemovalBatch = 4096;

// One removal of a batch: the item's place in the list as it was after the scan, the order in
// which the scans found it, and what it names.
struct Removal {
  std::uint32_t scanOrder;
  int index;
  TFileRef file;
};

// Removes `batch` without reporting it, in the order the scans found its files: the system
// serves removals in its directory's order from warm caches, on a large directory about twice as
// fast as in age order. The removals go through TFileRefs, so they do not touch the items again
// (out of list order each would be a cache miss). `report` is called with each removal's index
// and error (0 for success), by index.
template <typename Report>
void RemoveInScanOrder(std::vector<Removal>* batch, const Report& report) {
  std::sort(batch->begin(), batch->end(), [](const Removal& a, const Removal& b) {
    return a.scanOrder != b.scanOrder ? a.scanOrder < b.scanOrder : a.index < b.index;
  });
  std::vector<std::pair<int, int>> outcomes;
  outcomes.reserve(batch->size());
  for (const Removal& removal : *batch)
    outcomes.emplace_back(removal.index, removal.file.RemoveFromDisk());
  std::sort(outcomes.begin(), outcomes.end());
  for (const auto& [index, error] : outcomes) report(index, error);
}

// Sorts keys by their upper 32 bits, keeping keys with equal upper bits in the order given: four
// stable passes of one byte each. Keys made in index order thus end in full order. Linear, and
// every pass reads and writes in sequence, where a comparison sort of ten million keys costs
// several times as much.
void SortByHash(std::vector<std::uint64_t>* keys) {
  std::vector<std::uint64_t> sorted(keys->size());
  for (int shift = 32; shift < 64; shift += 8) {
    std::array<size_t, 257> start{};
    for (const std::uint64_t key : *keys) ++start[((key >> shift) & 0xff) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (const std::uint64_t key : *keys) sorted[start[(key >> shift) & 0xff]++] = key;
    keys->swap(sorted);
  }
}

// The entries of a list that share an identity with another entry (a file renamed while the
// directory was read, hard links): one file, which counts once toward the keep count and is kept
// or removed as a whole. Such groups are rare, so only they are held.
struct SharedIdentities {
  // The group of each entry that has one: the indexes of its entries, in list order (the first
  // is the oldest), keyed by every one of them.
  std::unordered_map<int, std::shared_ptr<const std::vector<int>>> GroupOf;
  // The number of files: entries, each group counted once.
  int Files = 0;
};

SharedIdentities FindSharedIdentities(const TFileList& list) {
  const int count = list.GetCount();
  // One 64-bit key per entry, a 32-bit hash of its identity above its index, sorted: equal
  // identities then lie together, in list order, for 8 bytes an entry.
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const platform::FileIdentity& id = list.GetItem(i)->Identity();
    const std::uint64_t hash = (id.Index * 0x9e3779b97f4a7c15ULL ^ id.Volume) >> 32;
    keys.push_back(hash << 32 | static_cast<std::uint32_t>(i));
  }
  SortByHash(&keys);
  const auto hashOf = [&keys](size_t k) { return keys[k] >> 32; };
  const auto indexOf = [&keys](size_t k) { return static_cast<int>(keys[k] & 0xffffffffU); };
  SharedIdentities shared;
  shared.Files = count;
  for (size_t start = 0; start < keys.size();) {
    size_t stop = start + 1;
    while (stop < keys.size() && hashOf(stop) == hashOf(start)) ++stop;
    // A hash of one entry makes no group; the entry itself is not looked at, since the list's
    // entries lie in hash order here, scattered across memory.
    if (stop - start < 2) {
      start = stop;
      continue;
    }
    // Entries with one hash: split them by their real identities.
    for (size_t i = start; i < stop; ++i) {
      const int index = indexOf(i);
      if (shared.GroupOf.count(index)) continue;
      const platform::FileIdentity& id = list.GetItem(index)->Identity();
      std::vector<int> members{index};
      for (size_t j = i + 1; j < stop; ++j) {
        if (list.GetItem(indexOf(j))->Identity() == id) members.push_back(indexOf(j));
      }
      if (members.size() < 2) continue;
      shared.Files -= static_cast<int>(members.size()) - 1;
      auto group = std::make_shared<const std::vector<int>>(std::move(members));
      for (int member : *group) shared.GroupOf[member] = group;
    }
    start = stop;
  }
  return shared;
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
  logger.LogFmtLn(3, "found total %d matching files in directory %s", list.GetCount(),
                  settings.WorkDir);

  if (logger.Verbose >= 4) {
    logger.LogFmtLn(4, "%d entries in sorted file list:", list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
      const TFileListItem& item = *list.GetItem(i);
      logger.LogFmtLn(4, "index=%d, Filename=%s, age=%f, date=%s", i, DiskName{item.FileName()},
                      item.Age(ftLastWrite), item.DateText(ftLastWrite));
    }
  }
  // Counting converts every file time; do it only for a line that is written.
  if (logger.Verbose >= 3) {
    logger.LogFmtLn(3, "%d files are older than %d days",
                    list.CountOlderThan(settings.AgeMin, ftLastWrite), settings.AgeMin);
  }

  if (afterScan) afterScan();

  const int count = list.GetCount();
  logger.LogFmtLn(3, "starting deleting loop with time stamp %f", list.ReferenceTime);

  // Which files go: walking from the oldest, every file older than the minimum age while more
  // than the keep count of files would remain. A failed deletion counts as done (it is not made
  // up for by another one), so the choice does not depend on how the deletions turn out.
  // Entries that share an identity are one file: it takes one place, goes only when all of its
  // entries are old enough, and then goes with all its names. `reached` items, the oldest, are
  // dropped from the list; the rest are the ones kept (save the later names of a file that goes).
  const SharedIdentities shared = FindSharedIdentities(list);
  const auto groupOf = [&shared](int index) -> const std::vector<int>* {
    const auto found = shared.GroupOf.find(index);
    return found == shared.GroupOf.end() ? nullptr : found->second.get();
  };
  std::vector<bool> goes(static_cast<size_t>(count));
  int reached = 0;
  for (int remaining = shared.Files; reached < count && remaining > settings.KeepCount; ++reached) {
    const std::vector<int>* group = groupOf(reached);
    if (!group) {
      if (list.GetItem(reached)->OlderThan(settings.AgeMin, ftLastWrite)) {
        goes[static_cast<size_t>(reached)] = true;
        --remaining;
      }
    } else if (group->front() == reached) {
      // Decided at the file's oldest entry, by its youngest.
      if (list.GetItem(group->back())->OlderThan(settings.AgeMin, ftLastWrite)) {
        for (int member : *group) goes[static_cast<size_t>(member)] = true;
        --remaining;
      }
    }
  }
  const bool anyGoes = std::find(goes.begin(), goes.end(), true) != goes.end();

  // No removal goes unrecorded: a log file that is to take the removal lines must be writable
  // before the first removal. A run that removes nothing never creates it.
  if (anyGoes && !settings.Fake && logger.Verbose >= 1) logger.OpenLogFile();

  // Without a log file no line can end the run, so the files can be removed ahead of their
  // lines, in batches of at most kRemovalBatch, each in the order the scans found its files (see
  // RemoveInScanOrder); each batch's lines are written, and standard output flushed, before the
  // next batch starts, so a run killed part-way loses at most one batch's lines.
  // A log file that cannot be written must stop the run before the next deletion, so with one
  // each file is removed just before its line is written. Either way a file with several names
  // loses all of them at once: with the line of its first, or in that line's batch.
  const bool removeAhead = !settings.Fake && logger.LogFile.empty();
  // Errors of removals done ahead of their lines, by index: those of the current batch (only
  // failures), and those of every name removed with its group.
  std::vector<std::pair<int, int>> failures;
  // The files with several names of which at least one name was removed: a name of such a file
  // that is gone by then (the old name of a renamed file) is passed over without a line.
  std::unordered_set<int> removedGroups;     // by the group's first index
  std::unordered_map<int, int> groupErrors;  // index -> error, of names removed with their group
  const auto errorOf = [&](int index) {
    const auto failure =
        std::lower_bound(failures.begin(), failures.end(), std::make_pair(index, INT_MIN));
    return failure != failures.end() && failure->first == index ? failure->second : 0;
  };
  const auto itemAt = [&](int index) { return list.GetItem(index - (count - list.GetCount())); };
  // Removes the files that go from `index` on, whose lines come next: at most kRemovalBatch
  // names, a file with several names with all of them (alone when they are more). Sets
  // `batchEnd` to the first index the batch does not cover.
  int batchEnd = 0;
  std::vector<Removal> batch;
  const auto removeBatch = [&](int index) {
    logger.Flush();
    batch.clear();
    failures.clear();
    int next = index;
    for (; next < count; ++next) {
      if (!goes[static_cast<size_t>(next)]) continue;
      const std::vector<int>* group = groupOf(next);
      if (!group) {
        if (batch.size() >= kRemovalBatch) break;
        batch.push_back({itemAt(next)->ScanOrder, next, itemAt(next)->FileRef()});
      } else if (group->front() == next) {
        if (!batch.empty() && batch.size() + group->size() > kRemovalBatch) break;
        for (int member : *group)
          batch.push_back({itemAt(member)->ScanOrder, member, itemAt(member)->FileRef()});
      }
    }
    batchEnd = next;
    RemoveInScanOrder(&batch, [&](int removed, int error) {
      if (const std::vector<int>* members = groupOf(removed)) {
        groupErrors[removed] = error;
        if (error == 0) removedGroups.insert(members->front());
      } else if (error != 0) {
        failures.emplace_back(removed, error);
      }
    });
  };

  // A directory that could not be read was reported by the scan; the run still handles what it
  // read, but must not end as a success.
  int exitCode = readError != 0 ? kDeleteFailedExitCode : 0;
  // Removes the item at `index`, which goes (or its batch, when that is not done yet), and
  // reports it.
  const auto handle = [&](int index, const TFileListItem& item) {
    const std::vector<int>* group = groupOf(index);
    int error = 0;
    if (settings.Fake) {
      error = 0;
    } else if (removeAhead) {
      if (index >= batchEnd) removeBatch(index);
      error = group ? groupErrors[index] : errorOf(index);
    } else if (!group) {
      error = item.FileRef().RemoveFromDisk();
    } else {
      if (index == group->front()) {
        bool any = false;
        for (int member : *group) {
          const int e = itemAt(member)->FileRef().RemoveFromDisk();
          groupErrors[member] = e;
          if (e == 0) any = true;
        }
        if (any) removedGroups.insert(index);
      }
      error = groupErrors[index];
    }
    // Only a name that is gone may pass without a line: one that names another file now is a
    // failed removal like any other.
    if (group && error == platform::DirectoryScan::kEntryGone &&
        removedGroups.count(group->front()) != 0) {
      return;  // another name of this file was removed; this one was gone already
    }
    if (!item.ReportDeletion(settings.Fake, error)) exitCode = kDeleteFailedExitCode;
  };
  for (int i = 0; i < reached; ++i) {
    const TFileListItem& oldest = *list.GetItem(0);
    if (goes[static_cast<size_t>(i)]) {
      handle(i, oldest);
    } else if (logger.Verbose >= 2) {
      logger.LogFmtLn(2, "skipped (age %.2f): %s", oldest.Age(ftLastWrite),
                      DiskName{oldest.FullPath()});
    }
    list.Delete(0);
  }
  // The later names of a file that goes lie among the kept ones.
  for (int i = 0; i < list.GetCount(); ++i) {
    const int index = reached + i;
    if (goes[static_cast<size_t>(index)]) handle(index, *list.GetItem(i));
  }
  logger.LogLn(3, "ending deleting loop");

  if (logger.Verbose >= 2) {
    for (int i = 0; i < list.GetCount(); ++i) {
      const int index = reached + i;
      if (goes[static_cast<size_t>(index)]) continue;
      const TFileListItem& kept = *list.GetItem(i);
      logger.LogFmtLn(2, "skipped (to keep %d, age %.2f): %s", settings.KeepCount,
                      kept.Age(ftLastWrite), DiskName{kept.FullPath()});
    }
  }
  logger.LogFmtLn(2, "normal program termination with exitcode %d", exitCode);
  return exitCode;
}

}  // namespace kestrove
