// A directory read in groups of stats ahead of the entries handed out (POSIX: through io_uring)
// behaves as one stat per entry does: every entry comes back with its own times and identity,
// so that a removal afterwards takes exactly the entries that are still the files the scan found;
// also where the kernel refuses io_uring.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "test_util.h"

namespace kestrove {
namespace {

using platform::DirectoryScan;
using platform::FileTime;
using platform::NativeString;
using testing::N;
namespace pt = platform::testing;

// More than two groups of entries read ahead, so that a group boundary falls between every kind
// of change.
constexpr int kFiles = 600;
// The files changed between the scan and the removals; all others must go.
constexpr int kGone = 10;        // removed by someone else
constexpr int kReplaced = 300;   // removed and made again: another file under the name
constexpr int kRewritten = 450;  // written again: a later last-write time
constexpr int kDirectory = 520;  // removed, and a directory made under its name
constexpr FileTime kSecond = pt::kTicksPerDay / 86400;

NativeString NameOf(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%03d.log", i);
  return N(name);
}

enum class Way { kAsTheSystemAllows, kKernelRefusesIoUring };

// Scans `dir`, checks that each entry carries its own last-write time (base + i seconds for
// f<i>.log), changes the files above, and removes every entry scanned. Returns what went wrong,
// or empty text.
std::string ScanChangeAndRemove(const NativeString& dir, FileTime base) {
  int error = 0;
  const std::unique_ptr<DirectoryScan> scan = DirectoryScan::Open(dir, &error);
  if (!scan) return "cannot open the directory: error " + std::to_string(error);
  const NativeString suffix = N(".log");
  const platform::NameFilter logs = [&suffix](platform::NativeStringView name) {
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  std::vector<platform::DirEntry> entries;
  platform::DirEntry entry;
  while (scan->Next(logs, &entry)) {
    const int i = std::stoi(platform::FromNative(entry.Name.substr(1, 3)));
    if (entry.LastWriteTime != base + static_cast<FileTime>(i) * kSecond) {
      return platform::FromNative(entry.Name) + " came back with another file's time";
    }
    entries.push_back(entry);
  }
  if (scan->ReadError() != 0) return "read error " + std::to_string(scan->ReadError());
  if (entries.size() != kFiles) return std::to_string(entries.size()) + " entries read";

  pt::RemoveFile(dir + NameOf(kGone));
  pt::RemoveFile(dir + NameOf(kReplaced));
  pt::WriteTextFile(dir + NameOf(kReplaced), "new");
  pt::SetLastWriteTime(dir + NameOf(kRewritten),
                       base + static_cast<FileTime>(kRewritten + 1) * kSecond);
  pt::RemoveFile(dir + NameOf(kDirectory));
  pt::MakeDirectory(dir + NameOf(kDirectory));

  for (const platform::DirEntry& e : entries) {
    const int file = std::stoi(platform::FromNative(e.Name.substr(1, 3)));
    // A gone name and a name that names another file now are told apart.
    const bool replaced = file == kReplaced || file == kRewritten || file == kDirectory;
    const int expected =
        file == kGone ? DirectoryScan::kEntryGone : (replaced ? DirectoryScan::kEntryReplaced : 0);
    const int result = scan->Remove(e.Name.c_str(), e.Identity, e.LastWriteTime);
    if (result != expected) {
      return platform::FromNative(e.Name) + ": result " + std::to_string(result) + ", expected " +
             std::to_string(expected);
    }
  }
  return std::string();
}

class ScanReadAheadTest : public testing::ScratchDir, public ::testing::WithParamInterface<Way> {};

TEST_P(ScanReadAheadTest, RemovesExactlyTheFilesStillAsScanned) {
  const FileTime base = pt::FileTimeNow() - 30 * pt::kTicksPerDay;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(pt::WriteTextFile(dir_ + NameOf(i), "old"));
    ASSERT_TRUE(pt::SetLastWriteTime(dir_ + NameOf(i), base + static_cast<FileTime>(i) * kSecond));
  }
  switch (GetParam()) {
    case Way::kAsTheSystemAllows: EXPECT_EQ(ScanChangeAndRemove(dir_, base), ""); break;
    case Way::kKernelRefusesIoUring:
      EXPECT_EQ(pt::RunWithoutIoUring([this, base] {
                  const std::string problem = ScanChangeAndRemove(dir_, base);
                  if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
                  return problem.empty() ? 0 : 1;
                }),
                0);
      break;
  }
  // The disk: every file the scan found and nobody touched is gone, the rest is as changed.
  for (int i = 0; i < kFiles; ++i) {
    const bool kept = i == kReplaced || i == kRewritten || i == kDirectory;
    EXPECT_EQ(pt::PathExists(dir_ + NameOf(i)), kept) << i;
  }
  EXPECT_EQ(pt::ReadTextFile(dir_ + NameOf(kReplaced)), "new");
  EXPECT_EQ(pt::ReadTextFile(dir_ + NameOf(kRewritten)), "old");
}

INSTANTIATE_TEST_SUITE_P(Ways, ScanReadAheadTest,
                         ::testing::Values(Way::kAsTheSystemAllows, Way::kKernelRefusesIoUring),
                         [](const ::testing::TestParamInfo<Way>& param) {
                           switch (param.param) {
                             case Way::kAsTheSystemAllows: return std::string("AsTheSystemAllows");
                             case Way::kKernelRefusesIoUring:
                               return std::string("KernelRefusesIoUring");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace kestrove
