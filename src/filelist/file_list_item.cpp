/*
 * Builds items from scan entries, derives their local times, ages and full paths from the owning
 * list's clock reading, and deletes or reports them. An item's name lives in its scanned
 * directory's name store, so the item keeps that directory alive through a shared reference.
 * Removal goes through the directory's open handle by way of TFileRef, and ReportDeletion writes
 * the line afterwards, so a caller can remove a batch before reporting it. Age, OlderThan and the
 * deletion calls need the owning list; LocalTime and DateText fall back to the current offset and
 * the user's settings without one.
 */
#include "filelist/file_list_item.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "support/datetime.h"
#include "support/paths.h"

namespace kestrove {
namespace {

// The directory's path: with a trailing separator, or empty.
const platform::NativeString& PathOf(const TScannedDirectory* directory) {
  static const platform::NativeString empty;
  return directory ? directory->Path : empty;
}

}  // namespace

TFileListItem::TFileListItem(const std::shared_ptr<TScannedDirectory>& directory,
                             const platform::DirEntry& entry) {
  AssignSearchRec(directory, entry);
}

void TFileListItem::AssignSearchRec(const std::shared_ptr<TScannedDirectory>& directory,
                                    const platform::DirEntry& entry) {
  Clear();
  directory_ = directory;
  // An empty name stores nothing and leaves the pointer null, which FileName reads as an empty
  // view; any other name dereferences `directory`, so it must not be null.
  fileName_ = entry.Name.empty() ? nullptr : directory->Names.Add(entry.Name);
  lastWrite_ = entry.LastWriteTime;
  size_ = entry.Size;
  allocated_ = entry.AllocatedSize;
  links_ = entry.LinkCount;
  identity_ = entry.Identity;
}

void TFileListItem::Clear() {
  directory_.reset();
  fileName_ = nullptr;
  lastWrite_ = 0;
  size_ = 0;
  allocated_ = 0;
  links_ = 0;
  identity_ = platform::FileIdentity();
}

const platform::NativeString& TFileListItem::Directory() const {
  return PathOf(directory_.get());
}

namespace {

// File times count 100 ns ticks: 10,000,000 a second times 86,400 seconds a day.
constexpr platform::FileTime kTicksPerDay = 864000000000ULL;

// The calendar time of a file time, in the owner's one offset of the run when there is an owner.
platform::DateTimeParts LocalParts(const TFileItemOwner* owner, platform::FileTime time) {
  return owner ? platform::FileTimeToCalendar(time, owner->GetReference().UtcOffset)
               : platform::FileTimeToLocal(time);
}

}  // namespace

bool FileTimeOlderThan(platform::FileTime reference, platform::FileTime time, std::int32_t days) {
  // No file time lies this many days from another: a limit beyond it is never or always passed.
  constexpr std::uint64_t kMaxDays = UINT64_MAX / kTicksPerDay;
  if (days >= 0) {
    const auto limitDays = static_cast<std::uint64_t>(days);
    // A limit beyond kMaxDays exceeds every possible difference, and a time at or after the
    // reference has no positive age, so neither can pass a limit of 0 days or more.
    if (limitDays > kMaxDays || time >= reference) return false;
    return reference - time > limitDays * kTicksPerDay;
  }
  // A negative limit: older than -N days means earlier than N days after the reference.
  const std::uint64_t aheadDays = 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(days));
  if (aheadDays > kMaxDays) return true;
  const std::uint64_t ahead = aheadDays * kTicksPerDay;
  // Here reference plus `ahead` would pass the largest file time, so every time lies before it.
  if (reference > UINT64_MAX - ahead) return true;
  return time < reference + ahead;
}

double TFileListItem::LocalTime(TFileTimeKind kind) const {
  return EncodeDateTime(LocalParts(List, TimeStamp(kind)));
}

std::string TFileListItem::DateText(TFileTimeKind kind) const {
  const platform::FormatSettings& settings =
      List ? List->GetLogger().Settings() : platform::UserFormatSettings();
  return FormatDateTime("c", LocalParts(List, TimeStamp(kind)), settings);
}

double TFileListItem::Age(TFileTimeKind kind) const {
  // For example, a time 36 hours before the reference gives 1.5.
  const platform::FileTime reference = List->GetReference().Utc;
  const platform::FileTime time = TimeStamp(kind);
  // The difference taken in whole ticks first, so that it keeps its precision.
  return time <= reference ? static_cast<double>(reference - time) / kTicksPerDay
                           : -static_cast<double>(time - reference) / kTicksPerDay;
}

bool TFileListItem::OlderThan(std::int32_t days, TFileTimeKind kind) const {
  return FileTimeOlderThan(List->GetReference().Utc, TimeStamp(kind), days);
}

platform::NativeString TFileListItem::FullPath() const {
  platform::NativeString path = PathOf(directory_.get());
  path += FileName();
  return LongPathForm<platform::NativeChar>(path);
}

bool TFileListItem::DeleteOnDisk(bool fake) const {
  // In fake mode nothing is removed, and 0 is passed as the error.
  return ReportDeletion(fake, fake ? 0 : FileRef().RemoveFromDisk());
}

int TFileRef::RemoveFromDisk() const {
  // A missing directory, a handle that a tree walk has closed, or an empty name all count as an
  // entry that is gone.
  if (!Directory || !Directory->Handle || !Name) return platform::DirectoryScan::kEntryGone;
  return Directory->Handle->Remove(Name, Identity, LastWriteTime);
}

bool TFileListItem::ReportDeletion(bool fake, int error) const {
  TLogger& logger = List->GetLogger();
  // Below verbosity 1 only a real failure writes a line, so no age or path is computed for the
  // other cases.
  if (logger.Verbose < 1 && (fake || error == 0)) return true;  // no line to write
  const double age = Age(ftLastWrite);
  const platform::NativeString path = FullPath();
  if (fake) {
    logger.LogFmtLn(1, "faked deleting (age=%.2f): %s", age, DiskName{path});
    return true;
  }
  if (error != 0) {
    logger.RecordFmtLn(0, "deleting (age=%.2f): %s - failed with error %d", age, DiskName{path},
                       platform::DirectoryScan::ErrorNumber(error));
    return false;
  }
  logger.RecordFmtLn(1, "deleting (age=%.2f): %s", age, DiskName{path});
  return true;
}

}  // namespace kestrove
