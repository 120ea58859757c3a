#include "tool/cleanup_run.h"

#include "filelist/file_list.h"
#include "platform/platform.h"

namespace kestrove {

int RunCleanup(const TCleanupSettings& settings, TLogger& logger,
               const std::function<void()>& afterScan) {
  TFileList list(logger);

  logger.LogFmtLn(3, "starting pattern search loop in directory %s:", settings.WorkDir);
  const platform::NativeString directory = platform::ToNative(settings.WorkDir);
  for (const std::string& pattern : settings.Patterns) {
    logger.LogFmtLn(3, "starting pattern search loop in directory %s with pattern %s",
                    settings.WorkDir, pattern);
    list.ScanDirectory(directory, platform::ToNative(pattern), logger, settings.ExcludeNames);
  }
  logger.LogFmtLn(3, "found total %d matching files in directory %s", list.GetCount(),
                  settings.WorkDir);

  if (logger.Verbose >= 4) {
    logger.LogFmtLn(4, "%d entries in sorted file list:", list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
      const TFileListItem& item = *list.GetItem(i);
      logger.LogFmtLn(4, "index=%d, Filename=%s, age=%f, date=%s", i, item.FileName(),
                      item.Age(ftLastWrite), item.DateText(ftLastWrite));
    }
  }
  // Counting converts every file time; do it only for a line that is written.
  if (logger.Verbose >= 3) {
    logger.LogFmtLn(3, "%d files are older than %d days",
                    list.CountOlderThan(settings.AgeMin, ftLastWrite), settings.AgeMin);
  }

  if (afterScan) afterScan();

  int exitCode = 0;
  int remaining = list.GetCount();
  logger.LogFmtLn(3, "starting deleting loop with time stamp %f", list.ReferenceTime);
  while (list.GetCount() > 0 && remaining > settings.KeepCount) {
    const TFileListItem& oldest = *list.GetItem(0);
    const double age = oldest.Age(ftLastWrite);
    if (age > settings.AgeMin) {
      // Counted before the attempt: a failed deletion is not made up for by another one.
      --remaining;
      if (!oldest.DeleteOnDisk(settings.Fake)) exitCode = kDeleteFailedExitCode;
    } else if (logger.Verbose >= 2) {
      logger.LogFmtLn(2, "skipped (age %.2f): %s", age, oldest.FullPath());
    }
    list.Delete(0);
  }
  logger.LogLn(3, "ending deleting loop");

  if (logger.Verbose >= 2) {
    for (int i = 0; i < list.GetCount(); ++i) {
      const TFileListItem& kept = *list.GetItem(i);
      logger.LogFmtLn(2, "skipped (to keep %d, age %.2f): %s", settings.KeepCount,
                      kept.Age(ftLastWrite), kept.FullPath());
    }
  }
  logger.LogFmtLn(2, "normal program termination with exitcode %d", exitCode);
  return exitCode;
}

}  // namespace kestrove
