// The list of files one cleanup run works on, and the directory scan that fills it.
//
// TFileList keeps its items ordered by last-write time (raw UTC file times), ties broken by the
// ordinal, case-sensitive comparison of the names, so index 0 is always the oldest file. Two
// items with the same time and name are the same file: the list holds it once. The list owns its
// items and the directories they were found in, and fixes at creation the instant from which all
// ages of the run are measured.
//
// The scan enumerates one directory once for all wildcard patterns of a run, leaves out what the
// platform does not list and excluded names, and reports each step at level 3. It sorts the
// entries of the enumeration and merges them into the list in one pass, so filling a list of n
// files costs O(n log n); deleting index 0 costs O(1).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filelist/disk_interface.h"
#include "filelist/file_list_item.h"
#include "filelist/lists.h"
#include "platform/platform.h"
#include "support/logger.h"

namespace kestrove {

// A subdirectory as its parent's enumeration saw it: a directory, never a link or reparse point.
struct TSubdirectory {
  platform::NativeString Name;
  platform::FileIdentity Identity;
};

// What a scan within a tree walk takes and gives besides the list's entries.
struct TTreeScan {
  // The directory, opened already (relative to its parent); null to open it by its path.
  std::unique_ptr<platform::DirectoryScan> Opened;
  // The directory it was opened in (null for the working directory), and what that directory's
  // enumeration saw of it: for reopening it later.
  TDirectoryRef Parent;
  TSubdirectory Entry;
  // Set by the scan: the scanned directory, which holds the open directory (null when it could
  // not be opened), and its subdirectories in the order the enumeration returned them. The walk
  // closes the open directory once it is done with it.
  std::shared_ptr<TScannedDirectory> Directory;
  std::vector<TSubdirectory> Subdirectories;
  // Set by the scan: how many entries the directory held ("." and ".." aside), and whether all
  // of them could be read.
  std::uint64_t EntryCount = 0;
  bool Complete = false;
  // Set by whoever cleans the directory in directory scope: how many of its names were removed
  // (in fake mode: would be).
  std::uint64_t RemovedNames = 0;
};

class TFileList final : public TListCustom<TFileListItem>, public TFileItemOwner {
 public:
  // Creates an empty sorted list (flSorted, dpIgnore) reporting to `logger`, which must outlive
  // it. `clock` is read once, now, for the reference instant and the run's one UTC offset;
  // `disk` is what ScanDirectory opens directories on and must outlive the list. Null for
  // either means the real one (TRealClock, TRealDiskInterface).
  explicit TFileList(TLogger& logger, const TClock* clock = nullptr,
                     TDiskInterface* disk = nullptr);
  ~TFileList() override;

  // Where the items report their deletions.
  TLogger& Logger;
  // The clock reading at which the list was created: ages are measured from its instant, and
  // every file time is shown in local time with its offset.
  const platform::ClockReading Reference;
  // The local date-time (a day count) of Reference.
  const double ReferenceTime;
  // The file time that orders the list.
  const TFileTimeKind SortKind = ftLastWrite;

  const platform::ClockReading& GetReference() const override { return Reference; }
  TLogger& GetLogger() const override { return Logger; }

  // Leaves the file with `identity` out of every later scan, as the platform's unlisted entries
  // are; each call adds one. The run's own log file, which the run's writes keep changing, and
  // the configuration files the run read must neither take a place nor be removed.
  void LeaveOut(const platform::FileIdentity& identity) { leftOut_.push_back(identity); }

  // Takes `item` into the list at its place in the order and makes the list its owner. An item
  // equal to one held (same last-write time and
  // name) is dropped. Returns the index where the item was put or where the equal one is.
  int Add(TFileListItem item);

  // Returns the number of items.
  int GetCount() const override;
  // Returns the item at `index` (0 is the oldest); throws EListError for an index outside
  // 0..GetCount-1. The item stays owned by the list.
  TFileListItem* GetItem(int index) const override;

  // Orders by CompareFileListItems with SortKind; `data` and OnCompare are ignored.
  int DoCompare(const TFileListItem* item1, const TFileListItem* item2,
                const void* data) const override;
  int Compare(const TFileListItem* item1, const TFileListItem* item2,
              const void* data) const override;

  // Returns the number of items for which OlderThan(days, kind) holds.
  int CountOlderThan(int days, TFileTimeKind kind) const;

  // Adds the entries of `directory` (native; empty for the current directory) that match any of
  // `patterns` (Windows: ignoring case), except those the platform does not list (directories,
  // volume labels; on POSIX anything but regular files and symbolic links; names holding a path
  // separator) and names equal to an entry of `excludeList` (8-bit; see SameFileName). The
  // directory is opened and enumerated once for all patterns, each matching entry is read once,
  // and the list keeps the open directory: every deletion of its items goes through it. Files
  // already listed are not added again.
  //
  // Logs through `logger` at level 3, pattern by pattern in the given order, what one scan per
  // pattern would log: the start, every matching entry found, every exclusion and addition, and
  // the total (an entry matched by two patterns is reported, and counted, under each). Before each
  // pattern's lines `beforePattern` (when given) is called with the pattern's index. A pattern
  // holding a path separator ("/" or "\") matches nothing.
  //
  // Returns 0, or the OS error number when the directory exists but could not be read, wholly or
  // in part (access refused, I/O error, an entry that could not be examined); then one level-0
  // line "reading directory %s - failed with error %d" names it (the first error), and the
  // entries that could be read stay listed. A directory that does not exist adds nothing and
  // returns 0.
  //
  // With `tree`, the scan is part of a tree walk: it scans tree->Opened when given, and hands
  // back the scanned directory and every subdirectory it met (whatever the patterns; without a
  // line), so that the walk can open them relative to it.
  int ScanDirectory(const platform::NativeString& directory,
                    const std::vector<platform::NativeString>& patterns, TLogger& logger,
                    const std::vector<std::string>& excludeList,
                    const std::function<void(size_t)>& beforePattern = {},
                    TTreeScan* tree = nullptr);

 protected:
  // Puts `item`, moved out of *item, at `index` and makes the list its owner.
  void InsertItem(int index, TFileListItem* item) override;
  // Frees the item at `index`. The storage is released as soon as the list is empty, and a
  // scanned directory with the last item that holds it.
  void RemoveItem(int index) override;
  void ExchangeItems(int index1, int index2) override;

 private:
  using Storage = std::deque<TFileListItem>;

  // Sorts the entries of one scan and merges those not listed yet into the list.
  void MergeScan(Storage found);

  // The items, oldest first; absent while the list is empty. Each holds the directory it was
  // found in (TDirectoryRef).
  std::unique_ptr<Storage> items_;
  // The number of entries all scans so far have listed; the next entry's ScanOrder.
  std::uint32_t scanCount_ = 0;
  // Where directories are opened; null for the real disk.
  TDiskInterface* disk_;
  // The identities no scan lists (see LeaveOut): a few at most.
  std::vector<platform::FileIdentity> leftOut_;
};

// Returns whether two names are one name to an exclude list: equal once folded by
// platform::FoldExcludeName (Windows: every letter, as the file system folds names; POSIX: only
// the ASCII letters a-z to A-Z, every other byte exactly).
bool SameFileName(platform::NativeStringView name1, platform::NativeStringView name2);

}  // namespace kestrove
