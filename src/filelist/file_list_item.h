// One file found by a directory scan: where it lies, its name, its last-write time, its size and
// its identity, its age and date, its full path, and its deletion (or, in fake mode, the report
// of one).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "filelist/name_store.h"
#include "platform/platform.h"
#include "support/logger.h"

namespace kestrove {

// Which of a file's three times to use. Everything in Kestrove uses ftLastWrite.
enum TFileTimeKind : unsigned char { ftCreation = 0, ftLastWrite = 1, ftLastAccess = 2 };

// A directory as one scan saw it: its path as the scan was given it (with a trailing separator,
// or empty for the current directory), the open directory its files are deleted from, and the
// names of its items. All items found by one scan share one of these, each through a
// TDirectoryRef.
struct TScannedDirectory {
  platform::NativeString Path;
  // Null once a tree walk has closed it again; the directory is then reopened from the working
  // directory through Parent, Name and Identity (see ReopenDirectory in tree_walk.h).
  std::unique_ptr<platform::DirectoryScan> Handle;
  TNameStore Names;
  // In a tree walk: the directory this one is an entry of (null for the working directory), its
  // name there, and the identity its parent's enumeration saw.
  std::shared_ptr<const TScannedDirectory> Parent;
  platform::NativeString Name;
  platform::FileIdentity Identity;
};

// Shared ownership of a scanned directory. Every item and every TFileRef holds one, so the
// directory, with the names they point into and the open directory they are removed through,
// lives as long as the last of them: none can outlive its name, however it is copied and
// whatever the list that made it frees.
using TDirectoryRef = std::shared_ptr<const TScannedDirectory>;

// One file to remove, as an item names it: the item's scanned directory and its name. Removing
// through it reads these and the name's characters, never the item, so a batch of removals in an
// order other than the list's touches only the names, which lie in memory in the order the scans
// found them. It keeps the directory, and so the name, alive.
struct TFileRef {
  TDirectoryRef Directory;
  // The item's name, terminated.
  const platform::NativeChar* Name = nullptr;
  // Which file the scan found under that name, and its last-write time then.
  platform::FileIdentity Identity;
  platform::FileTime LastWriteTime = 0;

  // Deletes the file without a word, through the directory the scan opened, if the name still
  // names the file the scan found. Returns 0, or what DirectoryScan::Remove returns: kEntryGone
  // when the name is gone (also when the directory was never opened), kEntryReplaced when it now
  // names another file (nothing is removed then), or the system's error code.
  int RemoveFromDisk() const;
  // The same through `directory`, the item's directory opened again.
  int RemoveThrough(const platform::DirectoryScan& directory) const {
    return Name ? directory.Remove(Name, Identity, LastWriteTime)
                : platform::DirectoryScan::kEntryGone;
  }
};

// What an item takes from the list that owns it: the instant ages are measured from, and the
// logger its deletions are reported to.
class TFileItemOwner {
 public:
  // The clock reading of the run: the instant (UTC) from which ages are measured, and the one
  // UTC offset with which every file time of the run is shown in local time.
  virtual const platform::ClockReading& GetReference() const = 0;
  // The logger that deletions are reported to.
  virtual TLogger& GetLogger() const = 0;

 protected:
  ~TFileItemOwner() = default;
};

class TFileListItem {
 public:
  // Creates the item for `entry`, found in `directory`, which keeps the item's name; the item
  // (and every copy of it) holds the directory. `directory` must not be null.
  TFileListItem(const std::shared_ptr<TScannedDirectory>& directory,
                const platform::DirEntry& entry);
  // Items are values; a copy reads the same name, which the directory keeps unchanged.
  TFileListItem(const TFileListItem&) = default;
  TFileListItem& operator=(const TFileListItem&) = default;
  TFileListItem(TFileListItem&&) noexcept = default;
  TFileListItem& operator=(TFileListItem&&) noexcept = default;
  ~TFileListItem() = default;

  // Replaces everything but the owning list with the directory and entry given (see the
  // constructor).
  void AssignSearchRec(const std::shared_ptr<TScannedDirectory>& directory,
                       const platform::DirEntry& entry);
  // Empties the directory and name and zeroes the time and size; the owning list stays.
  void Clear();

  // The scanned directory's path: with a trailing separator, or empty.
  const platform::NativeString& Directory() const;
  // The entry's name, without any directory part.
  platform::NativeStringView FileName() const {
    return fileName_ ? platform::NativeStringView(fileName_) : platform::NativeStringView();
  }
  // The raw UTC file time of a kind. The item keeps the last-write time alone, the one every rule
  // orders and ages by (a list holds millions of items); the other kinds read 0.
  platform::FileTime TimeStamp(TFileTimeKind kind) const {
    return kind == ftLastWrite ? lastWrite_ : 0;
  }
  // The file's size in bytes as the scan read it (as a listing shows it).
  std::uint64_t Size() const { return size_; }
  // Which file the scan found under the name.
  const platform::FileIdentity& Identity() const { return identity_; }
  // The bytes the file takes on its file system, as the scan read them.
  std::uint64_t AllocatedSize() const { return allocated_; }
  // The file's number of names as the scan read it; 0 where the scan does not tell (Windows).
  std::uint32_t LinkCount() const { return links_; }

  // The owning list; set by the list when it takes the item.
  TFileItemOwner* List = nullptr;
  // Where the item came in the scans that filled its list, counted from 0 across all of the
  // list's scans (0 for an item added otherwise). Removing files in this order follows the
  // directory's own order.
  std::uint32_t ScanOrder = 0;

  // Returns the file time of `kind` as a local day count, converted with the owning list's UTC
  // offset (without a list: the offset in force now).
  double LocalTime(TFileTimeKind kind) const;
  // Returns the local date-time of `kind` as the locale's short date, a blank and the long time;
  // the time is left out at exactly 00:00:00.
  std::string DateText(TFileTimeKind kind) const;
  // Returns the time from the file time of `kind` to the owning list's reference instant, in
  // days; negative for times after it. Both are UTC, so the UTC offset plays no part. Requires an
  // owning list.
  double Age(TFileTimeKind kind) const;
  // Returns whether the age of `kind` is strictly greater than `days` days, decided exactly on
  // the file-time ticks (one 100 ns tick past the limit counts). Requires an owning list.
  bool OlderThan(std::int32_t days, TFileTimeKind kind) const;
  // Returns Directory + FileName; on Windows a path of 260 or more units gets the long-path form.
  platform::NativeString FullPath() const;

  // Deletes the file, or with `fake` only reports it. Logs "deleting (age=A): PATH" (prefixed
  // "faked " in fake mode) at level 1, or on failure the same text followed by
  // " - failed with error N" at level 0; a real deletion's line is a record (TLogger::RecordFmtLn),
  // which goes to standard output when the log file cannot take it. Returns whether the deletion
  // counts as done; fake mode always succeeds. Requires an owning list.
  bool DeleteOnDisk(bool fake) const;

  // The two halves of DeleteOnDisk, for a caller that removes a batch of files before reporting
  // them. The file is removed through FileRef (see TFileRef::RemoveFromDisk). ReportDeletion
  // writes the line DeleteOnDisk would have written for a removal that ended with `error`
  // (ignored in fake mode; shown as DirectoryScan::ErrorNumber gives it, so a replaced name
  // fails with error 2) and returns what DeleteOnDisk would have returned.
  TFileRef FileRef() const { return {directory_, fileName_, identity_, lastWrite_}; }
  bool ReportDeletion(bool fake, int error) const;

 private:
  // First, where it takes the room the 32-bit ScanOrder leaves before the next 8-byte member.
  std::uint32_t links_ = 0;
  // Where the item was found; it keeps the name alive.
  TDirectoryRef directory_;
  // The name, terminated, in the directory's name store (held by directory_); null when empty. A
  // bare pointer rather than a string: a list holds millions of these, and neither the string's
  // own 32 bytes nor an allocation per name would pay for itself.
  const platform::NativeChar* fileName_ = nullptr;
  platform::FileTime lastWrite_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t allocated_ = 0;
  // Which file the scan found: a deletion removes only that file.
  platform::FileIdentity identity_;
};

// Returns whether `time` lies strictly more than `days` days (which may be negative) before
// `reference`, both UTC file times. Exact, and without overflow for every value of the three.
bool FileTimeOlderThan(platform::FileTime reference, platform::FileTime time, std::int32_t days);

// Returns whether `time` lies strictly more than `ticks` 100 ns ticks (which may be negative)
// before `reference`, both UTC file times. Exact, and without overflow.
inline bool FileTimeOlderThanTicks(platform::FileTime reference, platform::FileTime time,
                                   std::int64_t ticks) {
  if (ticks >= 0) return time < reference && reference - time > static_cast<std::uint64_t>(ticks);
  // Older than -N ticks: earlier than N ticks after the reference.
  const std::uint64_t ahead = 0 - static_cast<std::uint64_t>(ticks);
  return reference > UINT64_MAX - ahead || time < reference + ahead;
}

// Returns -1, 0 or +1 as `a` is earlier than, equal to or later than `b`.
inline int CompareFileTimes(platform::FileTime a, platform::FileTime b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares two native texts ordinally: code units as unsigned numbers, a prefix first. Returns
// -1, 0 or +1.
inline int CompareOrdinal(platform::NativeStringView a, platform::NativeStringView b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    using Unsigned = std::make_unsigned_t<platform::NativeChar>;
    const auto x = static_cast<Unsigned>(a[i]);
    const auto y = static_cast<Unsigned>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Orders items by the file time of `kind` (raw UTC values), then by name, then by the directory's
// path, both code unit by code unit (case-sensitive: "B.log" before "a.log"). Returns -1, 0 or
// +1: 0 only for one name of one directory, so that files of equal time and name in two
// directories of a tree are two files. Inline: sorting calls it for every comparison, and the
// times settle almost all of them.
inline int CompareFileListItems(const TFileListItem& item1, const TFileListItem& item2,
                                TFileTimeKind kind) {
  const int byTime = CompareFileTimes(item1.TimeStamp(kind), item2.TimeStamp(kind));
  if (byTime != 0) return byTime;
  const int byName = CompareOrdinal(item1.FileName(), item2.FileName());
  if (byName != 0) return byName;
  return CompareOrdinal(item1.Directory(), item2.Directory());
}

}  // namespace kestrove
