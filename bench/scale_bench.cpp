// Benchmark of a cleanup run at scale, without a real disk: a fake-mode run (with --delete, a
// deleting one) over ENTRIES synthetic entries of one directory, handed to the run through its
// disk seam.
//
// The directory makes up its entries as the scan asks for them ("<number>-<4 to 12 random
// letters>.log", aged 0 to 60 days, each its own file), so nothing but the run itself holds them.
// The run lists them all, chooses the files older than 30 days save the 100 youngest, and
// reports each one at level 1 to a sink that only counts the lines. With --delete the run removes
// them through the seam, where every removal succeeds and changes nothing, so that the figures
// are those of the deleting path (removal batches and all) without the file system's share. The
// last line reads
//   ENTRIES entries: SECONDS s, BYTES bytes per entry
// SECONDS being the run's wall-clock time and BYTES the process's peak resident set (VmHWM)
// divided by ENTRIES. Build it as Release; it is not a test.
//
// Usage: kestrove_scale_bench ENTRIES [--delete]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench_util.h"
#include "filelist/disk_interface.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/logger.h"
#include "tool/cleanup_run.h"

namespace {

namespace platform = kestrove::platform;

using kestrove::bench::StatusKiB;

void AppendBase36(std::uint64_t value, platform::NativeString* text) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char digits[16];
  int n = 0;
  do {
    digits[n++] = kDigits[value % 36];
    value /= 36;
  } while (value != 0);
  while (n > 0) text->push_back(static_cast<platform::NativeChar>(digits[--n]));
}

// An enumeration of `count` made-up entries, each generated when it is fetched.
class SyntheticScan final : public platform::DirectoryScan {
 public:
  SyntheticScan(std::uint64_t count, platform::FileTime now, bool removes)
      : count_(count), now_(now), removes_(removes) {}

  bool Next(const platform::NameFilter& wanted, platform::DirEntry* entry) override {
    while (next_ < count_) {
      const std::uint64_t number = next_++;
      entry->Name.clear();
      AppendBase36(number, &entry->Name);
      entry->Name.push_back('-');
      for (int n = length_(random_); n > 0; --n)
        entry->Name.push_back(static_cast<platform::NativeChar>(letter_(random_)));
      entry->Name += ".log";
      const platform::FileTime time = now_ - age_(random_);
      if (!wanted(entry->Name)) continue;
      entry->Listable = true;
      entry->CreationTime = time;
      entry->LastWriteTime = time;
      entry->LastAccessTime = time;
      entry->Identity = platform::FileIdentity{1, number + 1};
      return true;
    }
    return false;
  }

  int ReadError() const override { return 0; }
  int ReadFreeSpace(std::uint64_t*, std::uint64_t*) const override { return 0; }
  int ReadLinkCount(const platform::NativeChar*, std::uint32_t* links) const override {
    *links = 1;
    return 0;
  }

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

  // A removal succeeds where the benchmark deletes; otherwise it would find the file gone.
  int Remove(const platform::NativeChar*, const platform::FileIdentity&,
             platform::FileTime) const override {
    return removes_ ? 0 : kEntryGone;
  }

 private:
  std::uint64_t count_;
  std::uint64_t next_ = 0;
  platform::FileTime now_;
  bool removes_;
  std::mt19937_64 random_{20250101};
  std::uniform_int_distribution<int> length_{4, 12};
  std::uniform_int_distribution<int> letter_{'a', 'z'};
  std::uniform_int_distribution<std::uint64_t> age_{0, 60 * platform::testing::kTicksPerDay};
};

// A disk with one directory of made-up entries; every directory opens as that one.
class SyntheticDisk final : public kestrove::TDiskInterface {
 public:
  SyntheticDisk(std::uint64_t count, bool removes) : count_(count), removes_(removes) {}
  std::unique_ptr<platform::DirectoryScan> OpenDirectory(const platform::NativeString&,
                                                         int*) override {
    return std::make_unique<SyntheticScan>(count_, platform::testing::FileTimeNow(), removes_);
  }
  bool ReadIdentity(const platform::NativeString&, platform::FileIdentity*) const override {
    return false;
  }

 private:
  std::uint64_t count_;
  bool removes_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool deleting = argc == 3 && std::string(argv[2]) == "--delete";
  if (argc != 2 && !deleting) {
    std::fprintf(stderr, "usage: kestrove_scale_bench ENTRIES [--delete]\n");
    return 2;
  }
  const unsigned long long entries = std::stoull(argv[1]);
  if (entries == 0 || entries > 2000000000ULL) {
    std::fprintf(stderr, "ENTRIES must lie between 1 and 2000000000\n");
    return 2;
  }

  kestrove::TLogger logger(1, "");
  std::uint64_t lines = 0;
  logger.SetOutput([&lines](std::string_view) { ++lines; });
  kestrove::TCleanupSettings settings;
  settings.WorkDir = "/synthetic";
  settings.Patterns = {"*.log"};
  settings.Age.Count = 30;
  settings.KeepCount = 100;
  settings.Fake = !deleting;
  SyntheticDisk disk(entries, deleting);

  const auto start = std::chrono::steady_clock::now();
  const int code = kestrove::RunCleanup(settings, logger, {}, nullptr, &disk);
  const auto stop = std::chrono::steady_clock::now();
  const long peakKiB = StatusKiB("VmHWM");
  if (code != 0) {
    std::fprintf(stderr, "the run ended with exit code %d\n", code);
    return 1;
  }
  std::printf("%llu lines\n", static_cast<unsigned long long>(lines));
  std::printf("%llu entries: %.2f s, %.1f bytes per entry\n", entries,
              std::chrono::duration<double>(stop - start).count(),
              1024.0 * static_cast<double>(peakKiB) / static_cast<double>(entries));
  return 0;
}
