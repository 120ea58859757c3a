// The report of a cleanup run: every line the run writes after its scans (the counts, the sorted
// list, each deletion and skip line, the summary, the closing line) and, in JSON mode, their
// objects, made from the list, the plan and the removals' results. The only part of the run that
// writes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "filelist/file_list.h"
#include "support/logger.h"
#include "tool/cleanup_plan.h"
#include "tool/cleanup_run.h"

namespace kestrove {

// What a run achieved, for the summary. A file with several names counts once.
struct TRunTotals {
  int Listed = 0;
  // Files removed (in fake mode: that would be), and files of which a removal failed.
  int Deleted = 0;
  int Failed = 0;
  // The sizes of the files deleted, each counted once; a failed file frees nothing.
  std::uint64_t BytesFreed = 0;
  bool Fake = false;
  // With --remove-empty-dirs: the directories removed (in fake mode: that would be).
  bool CountDirs = false;
  int DirsRemoved = 0;
};

// Returns `bytes` in binary units as the summary shows it: "0 B" to "1023 B", then one decimal,
// rounded half away from zero, with `decimalSeparator`, in KiB, MiB, GiB, TiB, PiB or EiB ("1.5
// KiB"); a value that rounds to 1024.0 is shown in the next unit ("1.0 MiB"). Never fails.
std::string FormatByteSize(std::uint64_t bytes, char decimalSeparator);

// Returns the summary object's line: {"event":"summary","listed":N,"deleted":N,"failed":N,
// "bytes_freed":N,"fake":F,"exit_code":N}, and "dirs_removed":N with CountDirs.
std::string SummaryObject(const TRunTotals& totals, int exitCode);

// What the removals of a run came to, as the report reads them.
class TRemovalResults {
 public:
  // Returns the result of removing the entry at `index` (0, or the error number); 0 for an entry
  // not removed (fake mode). Asked only for an entry that goes, once its removal is done.
  virtual int ErrorOf(int index) const = 0;
  // Returns whether at least one name of the file with the names `group` was removed.
  virtual bool AnyNameRemoved(const std::vector<int>& group) const = 0;

 protected:
  ~TRemovalResults() = default;
};

class TCleanupReport {
 public:
  // Reports the run with `settings` over `list` as `plan` decides it, through `logger`; all
  // must outlive the report. While the report lives, a process ended by an error in JSON mode
  // ends with the summary of what was done so far.
  // `before` holds the totals of the directories a tree walk cleaned before this one.
  TCleanupReport(TLogger& logger, const TCleanupSettings& settings, const TFileList& list,
                 const TCleanupPlan& plan, const TRunTotals& before = TRunTotals());
  ~TCleanupReport();
  TCleanupReport(const TCleanupReport&) = delete;
  TCleanupReport& operator=(const TCleanupReport&) = delete;

  // Writes what the scans found (level 3 "found total", level 4 the sorted list). Needs no plan.
  static void ReportFound(TLogger& logger, const TCleanupSettings& settings, const TFileList& list);

  // Writes what the rules take (level 3): how many files are older than the minimum age (without
  // an age rule, nothing), then for each size rule given how many files it adds to those the
  // rules before it take.
  void ReportRules();
  // Writes the line that starts the deletions (level 3).
  void ReportStart();
  // Writes the lines of the entries from `begin` up to `end` in list order: a deletion line for
  // each removed name (a name gone while another name of its file was removed gets none) and a
  // "skipped (age" line for each entry the walk left. The removals of these entries, and of every
  // name of their files, must be done and in `results`.
  void ReportEntries(int begin, int end, const TRemovalResults& results);
  // Writes the end of the run: the end of the deletions, the "skipped (to keep" lines, the
  // summary line, the closing line and, in JSON mode, the summary object. `exitCode` is the code
  // before the deletions (0, or 5 after a scan error). Returns the run's exit code: 5 when a
  // deletion failed, else `exitCode`.
  int Finish(int exitCode);

  // The first half of Finish, for one directory of a tree walk: the end of the deletions and the
  // "skipped (to keep" lines. Returns whether a deletion failed.
  bool FinishList();
  // The totals so far, this list's included.
  const TRunTotals& Totals() const { return totals_; }
  // The names removed so far (in fake mode: that would be), by the directory they were in.
  const std::unordered_map<const TScannedDirectory*, std::uint64_t>& RemovedNames() const {
    return removedNames_;
  }
  // Reports the removal of the emptied directory `path` that ended with `error` (0, an OS error
  // number, or a DirectoryScan result; ignored in fake mode) and counts it in *totals. A
  // directory that is no longer empty is skipped (level 2), not an error. Returns whether the
  // directory was removed (in fake mode: would be); sets *failed on a failure.
  static bool ReportDirectoryRemoval(TLogger& logger, const platform::NativeString& path, int error,
                                     TRunTotals* totals, bool* failed);
  // The second half of Finish, once for a run: the summary line, the closing line and, in JSON
  // mode, the summary object, of `totals`. Returns `exitCode`.
  static int FinishRun(TLogger& logger, const TRunTotals& totals, int exitCode);

 private:
  // Reports the removal of the name at `index`; `error` as the removal ended. Returns whether
  // the removal failed.
  bool ReportDeletion(int index, int error);
  void ReportSkip(int index, const char* reason);
  void CountFile(int index, const TRemovalResults& results);

  TLogger& logger_;
  const TCleanupSettings& settings_;
  const TFileList& list_;
  const TCleanupPlan& plan_;
  TRunTotals totals_;
  bool anyFailed_ = false;
  std::unordered_map<const TScannedDirectory*, std::uint64_t> removedNames_;
};

}  // namespace kestrove
