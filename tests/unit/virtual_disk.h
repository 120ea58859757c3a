// A directory and a clock in memory, for the cleanup run's seams: entries with chosen times,
// identities and faults, removals that change what is left, and a fixed clock reading. With
// them a run is exact to the tick and free of timing luck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filelist/disk_interface.h"
#include "platform/platform.h"

namespace kestrove::testing {

// A clock that always gives the same reading.
class FixedClock final : public TClock {
 public:
  explicit FixedClock(platform::ClockReading reading) : Reading(reading) {}
  platform::ClockReading Now() const override { return Reading; }
  platform::ClockReading Reading;
};

// One directory in memory. Its path is Dir; every other path opens as a missing directory.
class VirtualDisk final : public TDiskInterface {
 public:
  struct Entry {
    platform::NativeString Name;
    platform::FileTime LastWrite = 0;
    // The file's identity within the disk: entries with one inode are one file.
    std::uint64_t Inode = 0;
    // Whether the platform would list it (a regular file); false for a directory.
    bool Listable = true;
    // The error examining the entry gives (it is then skipped), or 0.
    int ExamineError = 0;
    // The file's size in bytes, and the bytes it takes on the disk.
    std::uint64_t Size = 0;
    std::uint64_t Allocated = 0;
    // The file's number of names, also those outside this directory.
    std::uint32_t Links = 1;
  };

  // The directory's path as the run names it, with a trailing separator.
  platform::NativeString Dir;
  // The entries, in the order an enumeration returns them; removals take theirs out.
  std::vector<Entry> Entries;
  // The enumeration fails with ReadError after handing out ReadFailsAfter entries (filtered or
  // not); a ReadError of 0 never fails.
  int ReadError = 0;
  std::size_t ReadFailsAfter = 0;
  // The names removed, in the order of their removal.
  std::vector<platform::NativeString> Removed;
  // The free space and size of the file system, as ReadFreeSpace gives them, or the error it
  // fails with. A removal of a file's last name adds its allocated bytes to FreeBytes.
  std::uint64_t FreeBytes = 0;
  std::uint64_t TotalBytes = 0;
  int FreeSpaceError = 0;
  // How often the free space was read.
  mutable int FreeSpaceReads = 0;
  // Whether an enumeration leaves the link count for ReadLinkCount, as the Windows build's does.
  bool LinkCountOnRequest = false;
  // Called with the name before each removal is tried, when set.
  std::function<void(const platform::NativeString& name)> BeforeRemove;

  // Returns whether an entry named `name` is there.
  bool Has(const std::string& name) const;
  // The names of the entries there, in enumeration order.
  std::vector<std::string> Names() const;

  std::unique_ptr<platform::DirectoryScan> OpenDirectory(const platform::NativeString& dir,
                                                         int* error) override;
  bool ReadIdentity(const platform::NativeString& path, platform::FileIdentity* out) const override;
  // Removes the entry `name` if it is still the file with `identity` and `lastWriteTime`, as a
  // real directory's Remove does: kEntryGone when no entry has the name, kEntryReplaced when it
  // names another file.
  int Remove(const platform::NativeString& name, const platform::FileIdentity& identity,
             platform::FileTime lastWriteTime);
};

}  // namespace kestrove::testing
