// The seams between a cleanup run and the machine it runs on: the clock that ages are measured
// from and the disk that is scanned and removed from.
//
// The program uses the real ones, which call the platform layer. Tests hand the file list and
// the cleanup run their own, so that an exact age boundary, a daylight-saving change, a file
// renamed during the read or an entry that cannot be examined are cases without timing luck,
// and a directory of millions of entries is a benchmark without a real disk.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace kestrove {

// The clock a run reads once, at its start.
class TClock {
 public:
  virtual ~TClock() = default;
  // Returns the current instant (UTC) and the offset of local time from UTC in force at it.
  // Cannot fail.
  virtual platform::ClockReading Now() const = 0;
};

// The system clock (platform::ReadClock).
class TRealClock final : public TClock {
 public:
  platform::ClockReading Now() const override { return platform::ReadClock(); }
};

// The disk a run works on: directories to enumerate and remove from, and identities of files
// named by path.
class TDiskInterface {
 public:
  virtual ~TDiskInterface() = default;
  // Opens the directory `dir` (native; empty means the current directory) for one enumeration
  // and the removals of its entries. Returns null when it cannot be opened; *error then holds 0
  // when the directory does not exist, else the OS error number (as platform::DirectoryScan::Open).
  virtual std::unique_ptr<platform::DirectoryScan> OpenDirectory(const platform::NativeString& dir,
                                                                 int* error) = 0;
  // Reads the identity of the file `path` (native). Returns false, leaving *out alone, when no
  // file can be found there.
  virtual bool ReadIdentity(const platform::NativeString& path,
                            platform::FileIdentity* out) const = 0;
};

// The machine's own disk, through the platform layer.
class TRealDiskInterface final : public TDiskInterface {
 public:
  std::unique_ptr<platform::DirectoryScan> OpenDirectory(const platform::NativeString& dir,
                                                         int* error) override {
    return platform::DirectoryScan::Open(dir, error);
  }
  bool ReadIdentity(const platform::NativeString& path,
                    platform::FileIdentity* out) const override {
    return platform::GetFileIdentity(platform::FromNative(path), out);
  }
};

}  // namespace kestrove
