// The list of files one cleanup run works on, and the directory scan that fills it.
//
// TFileList keeps its items ordered by last-write time (raw UTC file times), ties broken by the
// ordinal, case-sensitive comparison of the names, so index 0 is always the oldest file. Two
// items with the same time and name are the same file: the list holds it once. The list owns its
// items and the directories they were found in, and fixes at creation the instant from which all
// ages of the run are measured.
//
// The scan enumerates one directory for one wildcard pattern, leaves out directories, volume
// labels and excluded names, and reports each step at level 3. It sorts the entries of one
// enumeration and merges them into the list in one pass, so filling a list of n files costs
// O(n log n); deleting index 0 costs O(1).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "filelist/file_list_item.h"
#include "filelist/lists.h"
#include "platform/platform.h"
#include "support/logger.h"

namespace kestrove {

class TFileList final : public TListCustom<TFileListItem>, public TFileItemOwner {
 public:
  // Creates an empty sorted list (flSorted, dpIgnore) reporting to `logger`, which must outlive
  // it; the reference time is the local clock's time now.
  explicit TFileList(TLogger& logger);
  ~TFileList() override;

  // Where the items report their deletions.
  TLogger& Logger;
  // The local date-time (a day count) at which the list was created; ages are measured from it.
  const double ReferenceTime;
  // The file time that orders the list.
  const TFileTimeKind SortKind = ftLastWrite;

  double GetReferenceTime() const override { return ReferenceTime; }
  TLogger& GetLogger() const override { return Logger; }

  // Takes `item` into the list at its place in the order and makes the list its owner; the
  // item's directory must outlive the list. An item equal to one held (same last-write time and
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

  // Returns the number of items whose Age(kind) is strictly greater than `days`.
  int CountOlderThan(int days, TFileTimeKind kind) const;

  // Adds every entry of `directory` (native; empty for the current directory) whose name matches
  // `pattern` (Windows: ignoring case), except directories, volume labels and names equal to an
  // entry of `excludeList` (8-bit; see SameFileName). Files already listed are not added again.
  // Logs through `logger` at level 3: the start, every entry found, every exclusion and addition,
  // and the total. A directory that cannot be enumerated, and a pattern holding a path separator
  // ("/" or "\"), add nothing and log a total of 0. Never fails.
  void ScanDirectory(const platform::NativeString& directory, const platform::NativeString& pattern,
                     TLogger& logger, const std::vector<std::string>& excludeList);

 protected:
  // Puts `item`, moved out of *item, at `index` and makes the list its owner.
  void InsertItem(int index, TFileListItem* item) override;
  // Frees the item at `index`. The storage and the scanned directories are released as soon as
  // the list is empty.
  void RemoveItem(int index) override;
  void ExchangeItems(int index1, int index2) override;

 private:
  using Storage = std::deque<TFileListItem>;

  // Sorts the entries of one scan, none of them listed yet, and merges them into the list.
  void MergeScan(Storage found, std::unique_ptr<TScannedDirectory> directory);

  // The items, oldest first; absent while the list is empty.
  std::unique_ptr<Storage> Items_;
  // The directories the items were found in, shared by all items of one scan.
  std::vector<std::unique_ptr<TScannedDirectory>> Directories_;
  // The number of entries all scans so far have listed; the next entry's ScanOrder.
  std::uint32_t ScanCount_ = 0;
};

// Returns whether two names are equal once converted to 8-bit text, comparing byte by byte with
// only the ASCII letters a-z folded to A-Z; every other byte must match exactly.
bool SameFileName(platform::NativeStringView name1, platform::NativeStringView name2);

}  // namespace kestrove
