#include "filelist/file_list_item.h"

#include <algorithm>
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

// A terminated copy of `name`, or null for an empty one.
std::unique_ptr<platform::NativeChar[]> CopyName(platform::NativeStringView name) {
  if (name.empty()) return nullptr;
  auto copy = std::make_unique<platform::NativeChar[]>(name.size() + 1);
  std::copy(name.begin(), name.end(), copy.get());
  copy[name.size()] = 0;
  return copy;
}

}  // namespace

TFileListItem::TFileListItem(const TScannedDirectory* directory, const platform::DirEntry& entry) {
  AssignSearchRec(directory, entry);
}

TFileListItem::TFileListItem(const TFileListItem& other)
    : List(other.List),
      ScanOrder(other.ScanOrder),
      Directory_(other.Directory_),
      FileName_(CopyName(other.FileName())),
      TimeStamps_{other.TimeStamps_[0], other.TimeStamps_[1], other.TimeStamps_[2]},
      Identity_(other.Identity_) {}

TFileListItem& TFileListItem::operator=(const TFileListItem& other) {
  if (this != &other) *this = TFileListItem(other);
  return *this;
}

void TFileListItem::AssignSearchRec(const TScannedDirectory* directory,
                                    const platform::DirEntry& entry) {
  Clear();
  Directory_ = directory;
  FileName_ = CopyName(entry.Name);
  TimeStamps_[ftCreation] = entry.CreationTime;
  TimeStamps_[ftLastWrite] = entry.LastWriteTime;
  TimeStamps_[ftLastAccess] = entry.LastAccessTime;
  Identity_ = entry.Identity;
}

void TFileListItem::Clear() {
  Directory_ = nullptr;
  FileName_.reset();
  TimeStamps_[0] = TimeStamps_[1] = TimeStamps_[2] = 0;
  Identity_ = platform::FileIdentity();
}

const platform::NativeString& TFileListItem::Directory() const {
  return PathOf(Directory_);
}

double TFileListItem::LocalTime(TFileTimeKind kind) const {
  return EncodeDateTime(platform::FileTimeToLocal(TimeStamps_[kind]));
}

std::string TFileListItem::DateText(TFileTimeKind kind) const {
  const platform::FormatSettings& settings =
      List ? List->GetLogger().Settings() : platform::UserFormatSettings();
  return FormatDateTime("c", platform::FileTimeToLocal(TimeStamps_[kind]), settings);
}

double TFileListItem::Age(TFileTimeKind kind) const {
  return List->GetReferenceTime() - LocalTime(kind);
}

platform::NativeString TFileListItem::FullPath() const {
  platform::NativeString path = PathOf(Directory_);
  path += FileName();
  return LongPathForm<platform::NativeChar>(path);
}

bool TFileListItem::DeleteOnDisk(bool fake) const {
  return ReportDeletion(fake, fake ? 0 : FileRef().RemoveFromDisk());
}

int TFileRef::RemoveFromDisk() const {
  if (!Directory || !Directory->Handle || !Name) return platform::DirectoryScan::kEntryGone;
  return Directory->Handle->Remove(Name, Identity, LastWriteTime);
}

bool TFileListItem::ReportDeletion(bool fake, int error) const {
  TLogger& logger = List->GetLogger();
  if (logger.Verbose < 1 && (fake || error == 0)) return true;  // no line to write
  const double age = Age(ftLastWrite);
  const platform::NativeString path = FullPath();
  if (fake) {
    logger.LogFmtLn(1, "faked deleting (age=%.2f): %s", age, DiskName{path});
    return true;
  }
  if (error != 0) {
    logger.LogFmtLn(0, "deleting (age=%.2f): %s - failed with error %d", age, DiskName{path},
                    error);
    return false;
  }
  logger.LogFmtLn(1, "deleting (age=%.2f): %s", age, DiskName{path});
  return true;
}

}  // namespace kestrove
