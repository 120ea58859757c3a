#include "tool/cleanup_run.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "filelist/file_list.h"
#include "platform/platform.h"

namespace kestrove {
namespace {

// Removes the files of the first `reached` items of `list` that `goes` marks, without reporting
// them, in the order the scans found them. The removals go through TFileRefs taken in list order,
// so they do not touch the items again (in this order each would be a cache miss). Returns the
// failed removals as (index, error) pairs, by index.
std::vector<std::pair<int, int>> RemoveInScanOrder(const TFileList& list,
                                                   const std::vector<bool>& goes, int reached) {
  struct Removal {
    std::uint32_t scanOrder;
    int index;
    TFileRef file;
  };
  std::vector<Removal> removals;
  removals.reserve(static_cast<size_t>(std::count(goes.begin(), goes.begin() + reached, true)));
  for (int i = 0; i < reached; ++i) {
    if (!goes[static_cast<size_t>(i)]) continue;
    const TFileListItem* item = list.GetItem(i);
    removals.push_back({item->ScanOrder, i, item->FileRef()});
  }
  std::sort(removals.begin(), removals.end(), [](const Removal& a, const Removal& b) {
    return a.scanOrder != b.scanOrder ? a.scanOrder < b.scanOrder : a.index < b.index;
  });
  std::vector<std::pair<int, int>> failures;
  for (const Removal& removal : removals) {
    if (const int error = removal.file.RemoveFromDisk())
      failures.emplace_back(removal.index, error);
  }
  std::sort(failures.begin(), failures.end());
  return failures;
}

}  // namespace

int RunCleanup(const TCleanupSettings& settings, TLogger& logger,
               const std::function<void()>& afterScan) {
  TFileList list(logger);

  logger.LogFmtLn(3, "starting pattern search loop in directory %s:", settings.WorkDir);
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
  // than the keep count would remain. A failed deletion counts as done (it is not made up for by
  // another one), so the choice does not depend on how the deletions turn out. `reached` items,
  // the oldest, are dropped from the list; the rest are the ones kept.
  std::vector<bool> goes(static_cast<size_t>(count));
  int reached = 0;
  for (int remaining = count; reached < count && remaining > settings.KeepCount; ++reached) {
    if (list.GetItem(reached)->Age(ftLastWrite) > settings.AgeMin) {
      goes[static_cast<size_t>(reached)] = true;
      --remaining;
    }
  }

  // Without a log file no line can end the run, so every file can be removed before the lines
  // are written, and in the order the scans found them: the system serves removals in its
  // directory's order from warm caches, on a large directory about twice as fast as in age order.
  // A log file that cannot be written must stop the run before the next deletion, so with one
  // each file is removed just before its line is written.
  const bool removeFirst = !settings.Fake && logger.LogFile.empty();
  std::vector<std::pair<int, int>> failures;  // (index, error) of failed removals, by index
  if (removeFirst) failures = RemoveInScanOrder(list, goes, reached);

  // A directory that could not be read was reported by the scan; the run still handles what it
  // read, but must not end as a success.
  int exitCode = readError != 0 ? kDeleteFailedExitCode : 0;
  auto failure = failures.cbegin();
  for (int i = 0; i < reached; ++i) {
    const TFileListItem& oldest = *list.GetItem(0);
    if (goes[static_cast<size_t>(i)]) {
      bool done;
      if (removeFirst) {
        int error = 0;
        if (failure != failures.cend() && failure->first == i) error = (failure++)->second;
        done = oldest.ReportDeletion(false, error);
      } else {
        done = oldest.DeleteOnDisk(settings.Fake);
      }
      if (!done) exitCode = kDeleteFailedExitCode;
    } else if (logger.Verbose >= 2) {
      logger.LogFmtLn(2, "skipped (age %.2f): %s", oldest.Age(ftLastWrite),
                      DiskName{oldest.FullPath()});
    }
    list.Delete(0);
  }
  logger.LogLn(3, "ending deleting loop");

  if (logger.Verbose >= 2) {
    for (int i = 0; i < list.GetCount(); ++i) {
      const TFileListItem& kept = *list.GetItem(i);
      logger.LogFmtLn(2, "skipped (to keep %d, age %.2f): %s", settings.KeepCount,
                      kept.Age(ftLastWrite), DiskName{kept.FullPath()});
    }
  }
  logger.LogFmtLn(2, "normal program termination with exitcode %d", exitCode);
  return exitCode;
}

}  // namespace kestrove
