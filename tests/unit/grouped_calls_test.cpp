// A directory read and emptied in groups of calls (POSIX: through io_uring) behaves as one call
// per entry does: every entry read ahead comes back with its own times, and a removal takes
// exactly the entries that are still the files the scan found, whichever way the calls are made,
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

// More than two groups, so that a group boundary falls between every kind of change.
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

enum class Way { kGrouped, kOneByOne, kKernelRefusesIoUring };

// Scans `dir`, checks that each entry carries its own last-write time (base + i seconds for
// f<i>.log), changes the files above, and removes every entry scanned. Returns what went wrong,
// or empty text.
std::string ScanChangeAndRemove(const NativeString& dir, FileTime base,
                                DirectoryScan::Batching batching) {
  int error = 0;
  const std::unique_ptr<DirectoryScan> scan = DirectoryScan::Open(dir, &error);
  if (!scan) return "cannot open the directory: error " + std::to_string(error);
  const NativeString suffix = N(".log");
  const platform::NameFilter logs = [&suffix](platform::NativeStringView name) {
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  std::vector<NativeString> names;
  std::vector<DirectoryScan::Removal> removals;
  platform::DirEntry entry;
  while (scan->Next(logs, &entry)) {
    const int i = std::stoi(platform::FromNative(entry.Name.substr(1, 3)));
    if (entry.LastWriteTime != base + i * kSecond) {
      return platform::FromNative(entry.Name) + " came back with another file's time";
    }
    names.push_back(entry.Name);
    removals.push_back({nullptr, entry.Identity, entry.LastWriteTime});
  }
  if (scan->ReadError() != 0) return "read error " + std::to_string(scan->ReadError());
  if (names.size() != kFiles) return std::to_string(names.size()) + " entries read";
  for (size_t i = 0; i < names.size(); ++i) removals[i].Name = names[i].c_str();

  pt::RemoveFile(dir + NameOf(kGone));
  pt::RemoveFile(dir + NameOf(kReplaced));
  pt::WriteTextFile(dir + NameOf(kReplaced), "new");
  pt::SetLastWriteTime(dir + NameOf(kRewritten), base + kRewritten * kSecond + kSecond);
  pt::RemoveFile(dir + NameOf(kDirectory));
  pt::MakeDirectory(dir + NameOf(kDirectory));

  std::vector<int> results(removals.size(), -1);
  scan->RemoveEach(removals.data(), removals.size(), results.data(), batching);
  for (size_t i = 0; i < names.size(); ++i) {
    const int file = std::stoi(platform::FromNative(names[i].substr(1, 3)));
    const bool changed =
        file == kGone || file == kReplaced || file == kRewritten || file == kDirectory;
    const int expected = changed ? DirectoryScan::kEntryGone : 0;
    if (results[i] != expected) {
      return platform::FromNative(names[i]) + ": result " + std::to_string(results[i]) +
             ", expected " + std::to_string(expected);
    }
  }
  return std::string();
}

class GroupedCallsTest : public testing::ScratchDir, public ::testing::WithParamInterface<Way> {};

TEST_P(GroupedCallsTest, RemovesExactlyTheFilesStillAsScanned) {
  const FileTime base = pt::FileTimeNow() - 30 * pt::kTicksPerDay;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(pt::WriteTextFile(dir_ + NameOf(i), "old"));
    ASSERT_TRUE(pt::SetLastWriteTime(dir_ + NameOf(i), base + i * kSecond));
  }
  switch (GetParam()) {
    case Way::kGrouped:
      EXPECT_EQ(ScanChangeAndRemove(dir_, base, DirectoryScan::Batching::kWhereAllowed), "");
      break;
    case Way::kOneByOne:
      EXPECT_EQ(ScanChangeAndRemove(dir_, base, DirectoryScan::Batching::kNever), "");
      break;
    case Way::kKernelRefusesIoUring:
      EXPECT_EQ(pt::RunWithoutIoUring([this, base] {
                  const std::string problem =
                      ScanChangeAndRemove(dir_, base, DirectoryScan::Batching::kWhereAllowed);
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

INSTANTIATE_TEST_SUITE_P(Ways, GroupedCallsTest,
                         ::testing::Values(Way::kGrouped, Way::kOneByOne,
                                           Way::kKernelRefusesIoUring),
                         [](const ::testing::TestParamInfo<Way>& param) {
                           switch (param.param) {
                             case Way::kGrouped: return std::string("Grouped");
                             case Way::kOneByOne: return std::string("OneByOne");
                             case Way::kKernelRefusesIoUring:
                               return std::string("KernelRefusesIoUring");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace kestrove
