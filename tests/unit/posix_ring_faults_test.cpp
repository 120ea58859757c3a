// The ring through which a POSIX scan stats its entries ahead (io_uring), made to fail in every way
// a kernel can fail it, on a real ring and a real directory: whatever the fault, the scan falls
// back to one stat per entry or reports the entry it could not examine, and the cleanup removes
// exactly the files the full list gives, never one it would keep.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "filelist/disk_interface.h"
#include "platform/testing.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::N;
namespace pt = platform::testing;

// More than two groups of entries read ahead (256 each), so that a fault meets a full group and
// the scan goes on after it.
constexpr int kFiles = 600;
constexpr int kKeep = 400;

NativeString NameOf(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%03d.log", i);
  return N(name);
}

// The real disk, with every directory scan opened with a fault in its ring.
class RingFaultDisk final : public TDiskInterface {
 public:
  RingFaultDisk(pt::RingFault fault, pt::RingRecord* record) : fault_(fault), record_(record) {}
  std::unique_ptr<platform::DirectoryScan> OpenDirectory(const NativeString& dir,
                                                         int* error) override {
    return pt::OpenScanWithRingFault(dir, fault_, record_, error);
  }
  bool ReadIdentity(const NativeString& path, platform::FileIdentity* out) const override {
    return platform::GetFileIdentity(platform::FromNative(path), out);
  }

 private:
  pt::RingFault fault_;
  pt::RingRecord* record_;
};

struct Row {
  const char* name;
  pt::RingFault fault;
  // Checks what the ring did, so that the row is known to have taken its fault path.
  void (*checkRecord)(const pt::RingRecord& record);
  // Entries the scan could not examine (one per group of the ring): reported, not listed.
  bool entriesFail;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

class RingFaultTest : public testing::ScratchDir, public ::testing::WithParamInterface<Row> {};

TEST_P(RingFaultTest, RemovesWhatTheFullListGives) {
  const Row& row = GetParam();
  // f<i>.log is 2 days and i minutes old: every file is old enough, and the keep count leaves
  // the kKeep youngest, f000 to f399.
  for (int i = 0; i < kFiles; ++i) MakeFile(NameOf(i), 2 + i / 1440.0);
  ASSERT_FALSE(HasFailure());
  pt::RingRecord record;
  RingFaultDisk disk(row.fault, &record);
  testing::CleanupFixture run(1, dir_);
  run.Settings.Age.Count = 1;
  run.Settings.KeepCount = kKeep;
  const int code = run.Run({}, nullptr, &disk);

  std::vector<int> gone;
  for (int i = 0; i < kFiles; ++i) {
    if (!pt::PathExists(dir_ + NameOf(i))) gone.push_back(i);
  }
  const std::vector<std::string> lines = run.OutputLines();
  if (!row.entriesFail) {
    EXPECT_EQ(code, 0) << run.Log.Output;
    ASSERT_EQ(gone.size(), static_cast<size_t>(kFiles - kKeep));
    EXPECT_EQ(gone.front(), kKeep);
    EXPECT_EQ(lines.size(), gone.size());
  } else {
    // The entries that failed are not listed: a shorter list, of which the keep count still
    // leaves kKeep, and never one that the full list would keep goes.
    EXPECT_EQ(code, 5);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "reading directory " + run.Settings.WorkDir + " - failed with error 5");
    EXPECT_EQ(gone.size(), static_cast<size_t>(kFiles - record.Faulted - kKeep));
    for (int i : gone) EXPECT_GE(i, kKeep) << i;
    EXPECT_EQ(lines.size(), gone.size() + 1);
  }
  if (row.fault != pt::RingFault::kRefused && record.Rings == 0)
    GTEST_SKIP() << "the kernel refuses io_uring here: only the plain stats ran";
  row.checkRecord(record);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RingFaultTest,
    ::testing::Values(
        // The ring path: every entry stat'ed through the ring.
        Row{"NoFault", pt::RingFault::kNone,
            [](const pt::RingRecord& r) {
              EXPECT_EQ(r.Rings, 1);
              EXPECT_EQ(r.Completed, kFiles);
              EXPECT_EQ(r.Faulted, 0);
            },
            false},
        // The fallback: no ring at all.
        Row{"RingRefused", pt::RingFault::kRefused,
            [](const pt::RingRecord& r) {
              EXPECT_EQ(r.Rings, 0);
              EXPECT_EQ(r.Completed, 0);
            },
            false},
        Row{"SubmissionRefused", pt::RingFault::kSubmitRefused,
            [](const pt::RingRecord& r) {
              EXPECT_EQ(r.Faulted, 1);
              EXPECT_EQ(r.Taken, 0);
              EXPECT_EQ(r.Completed, 0);
            },
            false},
        // Half of the first group taken and completed; the group is stat'ed again one by one.
        Row{"SubmissionTakenInPart", pt::RingFault::kSubmitsPart,
            [](const pt::RingRecord& r) {
              EXPECT_EQ(r.Faulted, 1);
              EXPECT_EQ(r.Taken, 128);
              EXPECT_EQ(r.Completed, 128);
            },
            false},
        // The wait fails with calls in flight: the ring's destructor waits them out before their
        // slots go, and the group is stat'ed again one by one.
        Row{"WaitFailsWithCallsInFlight", pt::RingFault::kWaitFails,
            [](const pt::RingRecord& r) {
              EXPECT_EQ(r.Faulted, 1);
              EXPECT_EQ(r.Completed, 10);
              EXPECT_EQ(r.WaitedOut, r.Taken - 10);
            },
            false},
        // One call of each group fails: that entry is reported, the rest come from the ring.
        Row{"CallFails", pt::RingFault::kCallFails,
            [](const pt::RingRecord& r) {
              EXPECT_EQ(r.Faulted, 3);
              EXPECT_EQ(r.Completed, kFiles);
            },
            true},
        // A call the kernel does not offer through the ring: the ring is given up after its
        // first group, which is stat'ed again one by one.
        Row{"CallUnsupported", pt::RingFault::kCallUnsupported,
            [](const pt::RingRecord& r) {
              EXPECT_EQ(r.Faulted, 1);
              EXPECT_EQ(r.Completed, 256);
            },
            false}),
    [](const ::testing::TestParamInfo<Row>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrove
