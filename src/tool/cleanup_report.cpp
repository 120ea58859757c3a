/*
 * Turns a decided plan and the results of its removals into the run's lines and, in JSON mode,
 * their objects, and keeps the run's totals as it goes. The constructor adds this list's files to
 * the totals carried in and registers an exit record built from `this`. The destructor replaces
 * that record with one that holds a copy of the totals, so it stays valid once the report is gone.
 * ReportEntries is called over consecutive index ranges once each range's removals are done; it
 * counts each file once, at its first name. Finish, or FinishList followed by FinishRun, writes
 * the keep lines after every deletion line and then the summary.
 */
#include "tool/cleanup_report.h"

#include <utility>

#include "support/json_lines.h"

namespace kestrove {
namespace {

// Whether a name of a file with several names gets no line: it was gone ("no entry") by its
// removal while another name of the file was removed, as the old name of a file renamed during
// the read is. A name that failed otherwise gets its failed line.
bool PassedOver(int error, bool otherNameRemoved) {
  return otherNameRemoved && error == platform::DirectoryScan::kEntryGone;
}

}  // namespace

std::string FormatByteSize(std::uint64_t bytes, char decimalSeparator) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // EiB is 2^60 bytes, so the shift never reaches 64: the largest 64-bit value ends at EiB as 160
  // tenths, "16.0 EiB".
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  std::uint64_t tenths = 0;
  size_t unit = 0;
  for (;; ++unit) {
    const unsigned shift = 10 * static_cast<unsigned>(unit + 1);
    const std::uint64_t size = std::uint64_t{1} << shift;
    // Tenths of the unit, rounded half away from zero; in parts, so that nothing overflows.
    tenths = (bytes >> shift) * 10 + ((bytes & (size - 1)) * 10 + size / 2) / size;
    // Stops at the first unit whose rounded value is below 1024.0, or at EiB. Example: 1536 gives
    // 10 + (512*10+512)/1024 = 15 tenths, "1.5 KiB". For 1048575, KiB rounds to 10240 tenths, so
    // MiB is tried: 0 + (1048575*10+524288)/1048576 = 10, "1.0 MiB".
    if (tenths < 10240 || unit + 1 == std::size(kUnits)) break;
  }
  std::string text = std::to_string(tenths / 10);
  text += decimalSeparator;
  // tenths % 10 is a single digit 0 to 9, written as its character.
  text += static_cast<char>('0' + tenths % 10);
  text += ' ';
  text += kUnits[unit];
  return text;
}

std::string SummaryObject(const TRunTotals& totals, int exitCode) {
  TJsonObject object("summary");
  object.Integer("listed", totals.Listed)
      .Integer("deleted", totals.Deleted)
      .Integer("failed", totals.Failed)
      .Unsigned("bytes_freed", totals.BytesFreed)
      .Bool("fake", totals.Fake)
      .Integer("exit_code", exitCode);
  if (totals.CountDirs) object.Integer("dirs_removed", totals.DirsRemoved);
  return object.Line();
}

TCleanupReport::TCleanupReport(TLogger& logger, const TCleanupSettings& settings,
                               const TFileList& list, const TCleanupPlan& plan,
                               const TRunTotals& before)
    : logger_(logger), settings_(settings), list_(list), plan_(plan), totals_(before) {
  // Files() counts a file with several names once; across a tree walk's directories Listed keeps
  // growing from `before`.
  totals_.Listed += plan.Files();
  totals_.Fake = settings.Fake;
  // This record reads totals_ through `this`, so it is only valid while the report lives.
  logger_.SetExitRecord([this](int code) { return SummaryObject(totals_, code); });
}

TCleanupReport::~TCleanupReport() {
  // Captures totals_ by value as they stand now, so a later error exit still reports them after
  // the report is destroyed.
  logger_.SetExitRecord([totals = totals_](int code) { return SummaryObject(totals, code); });
}

void TCleanupReport::ReportFound(TLogger& logger, const TCleanupSettings& settings,
                                 const TFileList& list) {
  logger.LogFmtLn(3, "found total %d matching files in directory %s", list.GetCount(),
                  settings.WorkDir);
  // Checked before the loop so a long list is not walked when level 4 is off.
  if (logger.Passes(4)) {
    logger.LogFmtLn(4, "%d entries in sorted file list:", list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
      const TFileListItem& item = *list.GetItem(i);
      logger.LogFmtLn(4, "index=%d, Filename=%s, age=%f, date=%s", i, DiskName{item.FileName()},
                      item.Age(ftLastWrite), item.DateText(ftLastWrite));
    }
  }
}

void TCleanupReport::ReportRules() {
  // Every line here is level 3, so the counting loop is skipped when nothing would be written.
  if (!logger_.Passes(3)) return;
  if (settings_.AgeRule) {
    const std::int64_t ticks = settings_.Age.Ticks();
    const platform::FileTime reference = list_.Reference.Utc;
    int older = 0;
    for (int i = 0; i < list_.GetCount(); ++i) {
      // Counts every listed entry past the minimum age, including those the keep count protects,
      // so the number can exceed the files that go for age.
      if (FileTimeOlderThanTicks(reference, list_.GetItem(i)->TimeStamp(ftLastWrite), ticks)) {
        ++older;
      }
    }
    if (settings_.Age.InDays()) {
      logger_.LogFmtLn(3, "%d files are older than %d days", older,
                       static_cast<std::int32_t>(settings_.Age.Count));
    } else {
      logger_.LogFmtLn(3, "%d files are older than %s", older, settings_.AgeText);
    }
  }
  if (settings_.MaxSize) {
    // FilesGoingFor returns only the files this rule adds beyond the rules before it, matching
    // "more files".
    logger_.LogFmtLn(3, "%d more files go for --max-size=%s", plan_.FilesGoingFor(efGoesForMaxSize),
                     settings_.MaxSizeText);
  }
  if (settings_.MinFree) {
    logger_.LogFmtLn(3, "%d more files go for --min-free=%s", plan_.FilesGoingFor(efGoesForMinFree),
                     settings_.MinFreeText);
  }
}

void TCleanupReport::ReportStart() {
  logger_.LogFmtLn(3, "starting deleting loop with time stamp %f", list_.ReferenceTime);
}

void TCleanupReport::ReportEntries(int begin, int end, const TRemovalResults& results) {
  for (int index = begin; index < end; ++index) {
    switch (plan_.Fate(index)) {
      case efGoesForAge:
      case efGoesForMaxSize:
      case efGoesForMinFree: {
        const std::vector<int>* group = plan_.GroupOf(index);
        // Every name of a file is removed with its first: the file's outcome is known there.
        if (!group || group->front() == index) CountFile(index, results);
        // In fake mode the results are not asked at all: every name counts as removed.
        const int error = settings_.Fake ? 0 : results.ErrorOf(index);
        const bool passedOver = group && PassedOver(error, results.AnyNameRemoved(*group));
        // A name gone by its removal is gone all the same: its directory may be empty now.
        if (error == 0 || passedOver)
          ++removedNames_[list_.GetItem(index)->FileRef().Directory.get()];
        // A passed-over name is still counted in removedNames_, but it gets no deletion line.
        if (passedOver) break;
        if (ReportDeletion(index, error)) anyFailed_ = true;
        break;
      }
      case efSkippedAge: ReportSkip(index, "age"); break;
      // Keep lines are written by FinishList, after all deletion lines.
      case efSkippedKeep: break;
    }
  }
}

void TCleanupReport::CountFile(int index, const TRemovalResults& results) {
  bool failed = false;
  if (!settings_.Fake) {
    // A file with several names fails when any of its names failed, except a name that vanished
    // because another name of it was removed.
    if (const std::vector<int>* group = plan_.GroupOf(index)) {
      const bool anyRemoved = results.AnyNameRemoved(*group);
      for (const int member : *group) {
        const int error = results.ErrorOf(member);
        if (error != 0 && !PassedOver(error, anyRemoved)) failed = true;
      }
    } else {
      failed = results.ErrorOf(index) != 0;
    }
  }
  if (failed) {
    ++totals_.Failed;
  } else {
    ++totals_.Deleted;
    // Counted once per file: for a group this is the size of its first name's entry.
    totals_.BytesFreed += list_.GetItem(index)->Size();
  }
}

bool TCleanupReport::ReportDeletion(int index, int error) {
  const bool fake = settings_.Fake;
  const bool failed = !fake && error != 0;
  // Returns the failure even when no line is written, so ReportEntries still sets anyFailed_.
  if (!logger_.Passes(failed ? 0 : 1)) return failed;  // no line to write
  // A name that now names another file failed as one that is gone: the scanned file is not there.
  const int shownError = platform::DirectoryScan::ErrorNumber(error);
  const TFileListItem& item = *list_.GetItem(index);
  const double age = item.Age(ftLastWrite);
  const platform::NativeString path = item.FullPath();
  std::string json;
  // Outside JSON mode `json` stays empty and only the text line is written.
  if (logger_.Json) {
    bool lossy = false;
    TJsonObject object("delete");
    object.Text("path", Utf8FromNativeLossy(path, &lossy))
        .Fixed2("age_days", age)
        .Unsigned("size", item.Size())
        .Bool("fake", fake);
    // The "error" field appears only on a real failure; fake mode never has one.
    if (failed) object.Integer("error", shownError);
    if (lossy) object.Bool("path_lossy", true);
    json = object.Line();
  }
  if (fake) {
    logger_.LogRecordLn(1, json, "faked deleting (age=%.2f): %s", age, DiskName{path});
  } else if (failed) {
    logger_.RecordRemovalLn(0, json, "deleting (age=%.2f): %s - failed with error %d", age,
                            DiskName{path}, shownError);
  } else {
    logger_.RecordRemovalLn(1, json, "deleting (age=%.2f): %s", age, DiskName{path});
  }
  return failed;
}

void TCleanupReport::ReportSkip(int index, const char* reason) {
  if (!logger_.Passes(2)) return;
  const TFileListItem& item = *list_.GetItem(index);
  const double age = item.Age(ftLastWrite);
  const platform::NativeString path = item.FullPath();
  std::string json;
  if (logger_.Json) {
    bool lossy = false;
    TJsonObject object("skip");
    object.Text("path", Utf8FromNativeLossy(path, &lossy))
        .Fixed2("age_days", age)
        .Text("reason", reason);
    if (lossy) object.Bool("path_lossy", true);
    json = object.Line();
  }
  // The line's wording follows the entry's fate, while the JSON "reason" follows the argument.
  if (plan_.Fate(index) == efSkippedKeep) {
    logger_.LogRecordLn(2, json, "skipped (to keep %d, age %.2f): %s", settings_.KeepCount, age,
                        DiskName{path});
  } else {
    logger_.LogRecordLn(2, json, "skipped (age %.2f): %s", age, DiskName{path});
  }
}

int TCleanupReport::Finish(int exitCode) {
  // A failed deletion replaces the incoming code, including a scan error's code, with
  // kDeleteFailedExitCode.
  if (FinishList()) exitCode = kDeleteFailedExitCode;
  return FinishRun(logger_, totals_, exitCode);
}

bool TCleanupReport::FinishList() {
  logger_.LogLn(3, "ending deleting loop");
  if (logger_.Passes(2)) {
    for (int index = 0; index < plan_.Count(); ++index) {
      // Only entries protected by the keep count; age skips were already written by ReportEntries.
      if (plan_.Fate(index) == efSkippedKeep) ReportSkip(index, "keep");
    }
  }
  return anyFailed_;
}

bool TCleanupReport::ReportDirectoryRemoval(TLogger& logger, const platform::NativeString& path,
                                            int error, TRunTotals* totals, bool* failed) {
  const bool fake = totals->Fake;
  // A directory that gained entries is neither counted as removed nor as failed, and *failed is
  // left as it is.
  if (!fake && error == platform::DirectoryScan::kNotEmpty) {
    logger.LogFmtLn(2, "skipped directory (not empty): %s", DiskName{path});
    return false;
  }
  // In fake mode `error` is ignored and the directory counts as removed.
  const bool removed = fake || error == 0;
  const int shownError = platform::DirectoryScan::ErrorNumber(error);
  std::string json;
  if (logger.Json) {
    bool lossy = false;
    TJsonObject object("delete_dir");
    object.Text("path", Utf8FromNativeLossy(path, &lossy)).Bool("fake", fake);
    if (!removed) object.Integer("error", shownError);
    if (lossy) object.Bool("path_lossy", true);
    json = object.Line();
  }
  if (fake) {
    logger.LogRecordLn(1, json, "faked deleting directory: %s", DiskName{path});
  } else if (removed) {
    logger.RecordRemovalLn(1, json, "deleting directory: %s", DiskName{path});
  } else {
    logger.RecordRemovalLn(0, json, "deleting directory: %s - failed with error %d", DiskName{path},
                           shownError);
    *failed = true;
  }
  // Fake mode counts the directory too, so the summary shows the number that would be removed.
  if (removed) ++totals->DirsRemoved;
  return removed;
}

int TCleanupReport::FinishRun(TLogger& logger, const TRunTotals& totals, int exitCode) {
  const std::string freed = FormatByteSize(totals.BytesFreed, logger.Settings().DecimalSeparator);
  std::string dirs;
  if (totals.CountDirs) {
    // Example: one directory in a real run gives ", 1 directory removed".
    dirs = ", " + std::to_string(totals.DirsRemoved) +
           (totals.DirsRemoved == 1 ? " directory" : " directories") +
           (totals.Fake ? " would be removed" : " removed");
  }
  // The summary object, written last, stands for this line in JSON mode.
  if (totals.Fake) {
    logger.LogRecordLn(2, "", "summary: %d of %d file(s) would be deleted, %s would be freed%s",
                       totals.Deleted, totals.Listed, freed, dirs);
  } else {
    logger.LogRecordLn(2, "", "summary: %d of %d file(s) deleted, %d failed, %s freed%s",
                       totals.Deleted, totals.Listed, totals.Failed, freed, dirs);
  }
  logger.LogFmtLn(2, "normal program termination with exitcode %d", exitCode);
  // The JSON summary passes at level 1, while the text summary and the closing line need level 2.
  logger.LogJson(1, SummaryObject(totals, exitCode));
  return exitCode;
}

}  // namespace kestrove
