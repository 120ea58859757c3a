/*
 * Implements the in-memory disk, with a scan type that walks the disk's entries and hands out
 * directory entries. OpenDirectory gives a VirtualScan that holds a reference to the disk and
 * reads Entries live, so a removal shows up in any scan that is still running. The scan applies
 * the name filter, the injected read and examine errors, and the link-count mode. Its Remove
 * forwards to VirtualDisk::Remove, which changes Entries, link counts, FreeBytes and Removed
 * together.
 */
#include "virtual_disk.h"

#include <algorithm>

namespace kestrove::testing {
namespace {

constexpr std::uint64_t kVolume = 7;

class VirtualScan final : public platform::DirectoryScan {
 public:
  explicit VirtualScan(VirtualDisk& disk) : disk_(disk) {}

  bool Next(const platform::NameFilter& wanted, platform::DirEntry* entry) override {
    for (;;) {
      // The fault is checked before the end test, so a ReadFailsAfter equal to the entry count
      // still fails. Filtered-out entries advance position_ too. Only the first error is kept.
      if (disk_.ReadError != 0 && position_ == disk_.ReadFailsAfter) {
        if (readError_ == 0) readError_ = disk_.ReadError;
        return false;
      }
      if (position_ >= disk_.Entries.size()) return false;
      const VirtualDisk::Entry e = disk_.Entries[position_++];
      if (!wanted(e.Name)) continue;
      if (e.ExamineError != 0) {
        // kEntryGone skips the entry silently, like a file deleted between listing and examining
        // it. Other errors are recorded, but the scan goes on.
        if (e.ExamineError != kEntryGone && readError_ == 0) readError_ = e.ExamineError;
        continue;
      }
      entry->Name = e.Name;
      entry->Listable = e.Listable;
      entry->CreationTime = e.LastWrite;
      entry->LastWriteTime = e.LastWrite;
      entry->LastAccessTime = e.LastWrite;
      entry->Size = e.Size;
      entry->AllocatedSize = e.Allocated;
      // A count of 0 makes the caller ask ReadLinkCount instead.
      entry->LinkCount = disk_.LinkCountOnRequest ? 0 : e.Links;
      // Every entry lies on the one volume, so identities differ only by inode.
      entry->Identity = {kVolume, e.Inode};
      return true;
    }
  }

  int ReadError() const override { return readError_; }

  int RemoveSubdirectory(const platform::NativeChar*,
                         const platform::FileIdentity&) const override {
    return kEntryGone;
  }

  // One directory only: it has no subdirectory to open.
  std::unique_ptr<platform::DirectoryScan> OpenSubdirectory(const platform::NativeChar*,
                                                            const platform::FileIdentity&,
                                                            int* error) const override {
    *error = kEntryGone;
    return nullptr;
  }

  int Remove(const platform::NativeChar* name, const platform::FileIdentity& identity,
             platform::FileTime lastWriteTime) const override {
    return disk_.Remove(name, identity, lastWriteTime);
  }

  int ReadFreeSpace(std::uint64_t* available, std::uint64_t* total) const override {
    // The count also grows on reads that fail.
    ++disk_.FreeSpaceReads;
    if (disk_.FreeSpaceError != 0) return disk_.FreeSpaceError;
    *available = disk_.FreeBytes;
    *total = disk_.TotalBytes;
    return 0;
  }

  int ReadLinkCount(const platform::NativeChar* name, std::uint32_t* links) const override {
    for (const VirtualDisk::Entry& e : disk_.Entries) {
      if (e.Name == name) {
        *links = e.Links;
        return 0;
      }
    }
    return kEntryGone;
  }

 private:
  VirtualDisk& disk_;
  std::size_t position_ = 0;
  int readError_ = 0;
};

}  // namespace

bool VirtualDisk::Has(const std::string& name) const {
  const platform::NativeString native(name.begin(), name.end());
  return std::any_of(Entries.begin(), Entries.end(),
                     [&](const Entry& e) { return e.Name == native; });
}

std::vector<std::string> VirtualDisk::Names() const {
  std::vector<std::string> names;
  for (const Entry& e : Entries) names.push_back(platform::FromNative(e.Name));
  return names;
}

std::unique_ptr<platform::DirectoryScan> VirtualDisk::OpenDirectory(
    const platform::NativeString& dir, int* error) {
  *error = 0;
  // Any other path gives null with error 0.
  if (dir != Dir) return nullptr;
  return std::make_unique<VirtualScan>(*this);
}

bool VirtualDisk::ReadIdentity(const platform::NativeString& path,
                               platform::FileIdentity* out) const {
  for (const Entry& e : Entries) {
    // Dir ends with a separator, so a plain concatenation forms the full path.
    if (Dir + e.Name == path) {
      *out = {kVolume, e.Inode};
      return true;
    }
  }
  return false;
}

int VirtualDisk::Remove(const platform::NativeString& name, const platform::FileIdentity& identity,
                        platform::FileTime lastWriteTime) {
  // This runs before the lookup, so a hook can change Entries to stage a race with the removal.
  if (BeforeRemove) BeforeRemove(name);
  const auto found =
      std::find_if(Entries.begin(), Entries.end(), [&](const Entry& e) { return e.Name == name; });
  if (found == Entries.end()) return platform::DirectoryScan::kEntryGone;
  // Both the identity and the last write time must still match. Otherwise the name now belongs to
  // another file.
  if (!(platform::FileIdentity{kVolume, found->Inode} == identity) ||
      found->LastWrite != lastWriteTime) {
    return platform::DirectoryScan::kEntryReplaced;
  }
  // The last name of a file gives its space back; the names of a file share its link count.
  const std::uint64_t inode = found->Inode;
  const std::uint64_t allocated = found->Allocated;
  // For two names of one inode, each with Links 2, removing one leaves the other at 1 and
  // FreeBytes unchanged. Removing that second name then adds Allocated back.
  const bool lastName = found->Links <= 1;
  Entries.erase(found);
  for (Entry& e : Entries) {
    if (e.Inode == inode && e.Links > 1) --e.Links;
  }
  if (lastName) FreeBytes += allocated;
  Removed.push_back(name);
  return 0;
}

}  // namespace kestrove::testing
