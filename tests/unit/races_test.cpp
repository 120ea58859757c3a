// Races and resource use of the cleanup run: a working directory swapped and a file rewritten
// between the scan and the deletions, fake runs that must report exactly what real runs delete,
// and descriptors over a long run with a log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/testing.h"
#include "support/retention.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::Lines;
using testing::N;
namespace fs = std::filesystem;
namespace pt = platform::testing;

class RaceTest : public testing::ScratchDir {
 protected:
  // Creates `name` (relative to the scratch directory) last written `ageDays` before `base`.
  void MakeAt(const std::string& name, double ageDays, platform::FileTime base) {
    const NativeString path = dir_ + N(name);
    ASSERT_TRUE(pt::WriteTextFile(path, name));
    ASSERT_TRUE(pt::SetLastWriteTime(
        path, base - static_cast<platform::FileTime>(ageDays * pt::kTicksPerDay)));
  }
  NativeString Sub(const std::string& name) const {
    return dir_ + N(name) + NativeString(1, platform::kPathSeparator);
  }
};

// After the scan the working directory is moved away and its name made to point elsewhere: a
// symbolic link to another directory, or (where tests cannot make links) a new directory holding
// files of the same names. Nothing outside the scanned directory may be deleted.
TEST_F(RaceTest, SwappedWorkDirectoryLosesNothingOutsideIt) {
  const platform::FileTime now = pt::FileTimeNow();
  ASSERT_TRUE(pt::MakeDirectory(Sub("work")));
  ASSERT_TRUE(pt::MakeDirectory(Sub("other")));
  for (const char* name : {"a.log", "b.log"}) {
    MakeAt(std::string("work") + platform::kPathSeparator + name, 10, now);
    MakeAt(std::string("other") + platform::kPathSeparator + name, 10, now);
  }
  const NativeString work = dir_ + N("work");
  testing::CleanupFixture run(1, work);

  bool swapped = false;
  bool linked = false;
  const int code = run.Run([&] {
    std::error_code error;
    fs::rename(fs::path(work), fs::path(dir_ + N("moved")), error);
    // A system that keeps the scanned directory from being moved wins the race outright.
    if (error) return;
    linked = pt::MakeSymlink(dir_ + N("other"), work);
    if (!linked) {
      ASSERT_TRUE(pt::MakeDirectory(work));
      for (const char* name : {"a.log", "b.log"})
        MakeAt(std::string("work") + platform::kPathSeparator + name, 10, now);
    }
    swapped = true;
  });
  SCOPED_TRACE(run.Log.Output);
  if constexpr (platform::kWindowsPaths) {
    EXPECT_FALSE(swapped) << "the scanned directory is held without delete sharing";
  }
  for (const char* name : {"a.log", "b.log"}) {
    EXPECT_TRUE(pt::PathExists(Sub("other") + N(name))) << name;
    if (swapped && !linked) {
      EXPECT_TRUE(pt::PathExists(Sub("work") + N(name))) << name;
    }
  }
  if (swapped && !platform::kWindowsPaths) {
    // POSIX deletes relative to the directory it scanned, wherever that is now.
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(pt::PathExists(Sub("moved") + N("a.log")));
    EXPECT_FALSE(pt::PathExists(Sub("moved") + N("b.log")));
  }
}

// A file that two patterns match is one entry of the list. When it is written to between the
// scan and the deletions, it fails once (error 2: the scanned file is gone) and stays; it takes
// one keep place, so the youngest file, which the keep count holds, stays too.
TEST_F(RaceTest, FileOfTwoPatternsRewrittenAfterTheScanIsOneEntry) {
  const platform::FileTime now = pt::FileTimeNow();
  MakeAt("backup-1.tar", 10, now);
  MakeAt("backup-2.tar", 9, now);
  MakeAt("backup-3.tar", 5, now);
  testing::CleanupFixture run(1, dir_, {"*.tar", "backup-*"});
  run.Settings.KeepCount = 1;
  const int code = run.Run(
      [&] { ASSERT_TRUE(pt::SetLastWriteTime(dir_ + N("backup-2.tar"), pt::FileTimeNow())); });
  const std::string d = run.Settings.WorkDir;
  EXPECT_EQ(run.OutputLines(),
            (std::vector<std::string>{
                "deleting (age=10.00): " + d + "backup-1.tar",
                "deleting (age=9.00): " + d + "backup-2.tar - failed with error 2"}));
  EXPECT_EQ(code, 5);
  EXPECT_FALSE(Exists("backup-1.tar"));
  EXPECT_TRUE(Exists("backup-2.tar")) << "the rewritten file stays";
  EXPECT_TRUE(Exists("backup-3.tar")) << "the youngest file is kept";
}

// A hundred patterns share one open directory and one enumeration: no pattern's files are lost
// to a descriptor limit, and a file several patterns match is listed once.
TEST_F(RaceTest, HundredPatternsHoldOneDirectory) {
  const platform::FileTime now = pt::FileTimeNow();
  testing::CleanupFixture run(1, dir_, {});
  for (int i = 0; i < 100; ++i) {
    const std::string two = (i < 10 ? "0" : "") + std::to_string(i);
    run.Settings.Patterns.push_back("app-" + two + "*");
    MakeAt("app-" + two + "0.log", 10 + i, now);
  }
  run.Settings.Patterns.push_back("*.log");
  run.Settings.KeepCount = 1;
  const int before = pt::OpenHandleCount();
  ASSERT_GE(before, 0) << "this system gives no count of the process's open handles";
  int during = -1;
  EXPECT_EQ(run.Run([&] { during = pt::OpenHandleCount(); }), 0);
  ASSERT_GE(during, 0) << "no count between the scan and the deletions";
  EXPECT_LE(during, before + 1);
  EXPECT_EQ(run.OutputLines().size(), 99u) << run.Log.Output;
  EXPECT_TRUE(Exists("app-000.log")) << "the youngest file is kept";
  EXPECT_FALSE(Exists("app-990.log"));
}

// Over generated trees, the files a fake run reports are exactly the files a real run with the
// same settings deletes, and the real run reports each of them.
TEST_F(RaceTest, FakeRunReportsExactlyWhatRealRunDeletes) {
  std::mt19937 random(20240305);
  const std::vector<std::string> names = {"a.log", "b.log",     "Z.LOG", "ab.log",  "a.txt",
                                          "b.txt", "c.log.bz2", "x",     "app.log", "d.log"};
  const std::vector<std::string> patterns = {"*.log", "a*", "*.txt", "?.log", "*", "*.log.bz2"};
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

  for (int tree = 0; tree < 60; ++tree) {
    SCOPED_TRACE("tree " + std::to_string(tree));
    const platform::FileTime now = pt::FileTimeNow();
    std::vector<std::string> made;
    for (const std::string& name : names) {
      if (pick(4) == 0) continue;
      // Whole days and a half, some of them shared: ties are ordered by name and no age lies
      // near the integer limit, where the two runs' reference times could differ.
      MakeAt(name, pick(12) * 5 + 0.5, now);
      made.push_back(name);
    }
    if (pick(3) == 0) {
      ASSERT_TRUE(pt::MakeDirectory(Sub("dir.log")));
    }
    TCleanupSettings settings;
    settings.WorkDir = platform::FromNative(dir_);
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
      settings.Patterns.push_back(patterns[static_cast<size_t>(pick(6))]);
    }
    if (pick(2) == 0) settings.ExcludeNames = {names[static_cast<size_t>(pick(10))]};
    settings.KeepCount = pick(6);
    // The age in a random unit, none of them near a file's age (whole days and a half); a size
    // cap around the files' sizes (their names); a free-space target always or never met, so
    // that the two runs see the same disk. Without -a a size rule alone decides.
    const std::string ageTexts[] = {std::to_string(pick(8) * 5),
                                    std::to_string(pick(20) * 24 + 6) + "h",
                                    std::to_string((pick(20) * 24 + 6) * 60) + "min",
                                    std::to_string(pick(4)) + "w",
                                    std::to_string(pick(8) * 5) + "d",
                                    ""};
    settings.AgeText = ageTexts[pick(6)];
    if (!settings.AgeText.empty()) {
      ASSERT_TRUE(ParseAge(settings.AgeText, ',', &settings.Age));
    }
    if (pick(2) == 0) {
      settings.MaxSizeText = std::to_string(pick(50));
      settings.MaxSize.emplace();
      ASSERT_TRUE(ParseSizeLimit(settings.MaxSizeText, false, &*settings.MaxSize));
    }
    if (pick(3) == 0) {
      const char* const targets[] = {"0", "0%", "100%", "8388607T"};
      settings.MinFreeText = targets[pick(4)];
      settings.MinFree.emplace();
      ASSERT_TRUE(ParseSizeLimit(settings.MinFreeText, true, &*settings.MinFree));
    }
    settings.AgeRule = !settings.AgeText.empty() || !(settings.MaxSize || settings.MinFree);

    auto reported = [&](const std::string& output, const std::string& prefix) {
      std::set<std::string> paths;
      for (const std::string& line : Lines(output)) {
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        paths.insert(line.substr(line.find("): ") + 3));
      }
      return paths;
    };
    testing::CleanupFixture fake(1), real(1);
    fake.Settings = settings;
    fake.Settings.Fake = true;
    EXPECT_EQ(fake.Run(), 0);
    const std::set<std::string> faked = reported(fake.Log.Output, "faked deleting (age=");
    for (const std::string& name : made) EXPECT_TRUE(Exists(name)) << name;

    real.Settings = settings;
    EXPECT_EQ(real.Run(), 0);
    std::set<std::string> gone;
    for (const std::string& name : made) {
      if (!Exists(name)) gone.insert(settings.WorkDir + name);
    }
    EXPECT_EQ(faked, gone);
    EXPECT_EQ(reported(real.Log.Output, "deleting (age="), gone);
    EXPECT_TRUE(pt::PathExists(dir_)) << "the working directory itself stays";

    pt::RemoveTree(dir_);
    ASSERT_TRUE(pt::MakeDirectory(dir_));
  }
}

// A long run with a log file (opened and closed for every line) ends holding exactly the
// descriptors it started with: a leak of one per line or per file shows at this size. The time
// and memory of large trees are measured by the scan benchmarks, not here.
TEST_F(RaceTest, NoDescriptorLeakOverALongRunWithALogFile) {
  const int count = 2000;
  ASSERT_TRUE(pt::MakeDirectory(Sub("work")));
  const platform::FileTime old = pt::FileTimeNow() - 10 * pt::kTicksPerDay;
  for (int i = 0; i < count; ++i) {
    const NativeString path = Sub("work") + N("f" + std::to_string(i) + ".log");
    ASSERT_TRUE(pt::WriteTextFile(path, ""));
    ASSERT_TRUE(pt::SetLastWriteTime(path, old + static_cast<platform::FileTime>(i)));
  }
  testing::CleanupFixture run(1, Sub("work"), {"*.log", "f1*"});
  run.Log.LogFile = dir_ + N("run.log");
  run.Settings.KeepCount = 1;

  const int before = pt::OpenHandleCount();
  ASSERT_GE(before, 0) << "this system gives no count of the process's open handles";
  int duringDeletions = -1;
  EXPECT_EQ(run.Run([&] { duringDeletions = pt::OpenHandleCount(); }), 0);
  const int after = pt::OpenHandleCount();
  EXPECT_EQ(after, before);
  // The one working directory stays open for the deletions, whatever the number of patterns.
  ASSERT_GE(duringDeletions, 0) << "no count between the scan and the deletions";
  EXPECT_LE(duringDeletions, before + 1);
  const std::string logged = pt::ReadTextFile(run.Log.LogFile);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), count - 1);
  EXPECT_TRUE(run.Log.Output.empty()) << run.Log.Output;
}

}  // namespace
}  // namespace kestrove
