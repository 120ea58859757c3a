// The tree walk of a cleanup run (-r) on the real disk, with the run's seams: a subdirectory
// swapped for something else between its parent's scan and its opening, and the one clock
// reading of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "filelist/disk_interface.h"
#include "platform/testing.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::Lines;
using testing::N;
namespace pt = platform::testing;

class TreeRunTest : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_TRUE(pt::MakeDirectory(dir_ + N("t")));
    ASSERT_TRUE(pt::MakeDirectory(dir_ + N("t/sub")));
    ASSERT_TRUE(pt::MakeDirectory(dir_ + N("outside")));
    MakeFile("t/a.log", 9);
    MakeFile("t/sub/b.log", 9);
    MakeFile("outside/victim.log", 9);
  }
  bool HasLine(const testing::CleanupFixture& run, const std::string& line) const {
    const std::vector<std::string> lines = run.OutputLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// The walk opens a subdirectory relative to its parent and checks it against what the parent's
// scan saw: a directory put in its place after the scan (a link to an outside directory on
// POSIX; another directory on both builds) is not entered, the run says so and ends with exit
// code 5, and nothing outside is touched.
TEST_F(TreeRunTest, SubdirectorySwappedDuringTheWalkIsNotEntered) {
  for (const bool asLink : {false, true}) {
    if (asLink && platform::kWindowsPaths) continue;  // Wine cannot make links
    SCOPED_TRACE(asLink ? "link" : "directory");
    testing::CleanupFixture run(1, dir_ + N("t"));
    run.Settings.Recurse = true;
    run.Settings.Age.Count = 5;
    int scans = 0;
    const int exitCode = run.Run([&] {
      if (scans++ != 0) return;
      ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub"), dir_ + N("t/sub.old")));
      if (asLink) {
        ASSERT_TRUE(pt::MakeSymlink(dir_ + N("outside"), dir_ + N("t/sub")));
      } else {
        ASSERT_TRUE(pt::RenameFile(dir_ + N("outside"), dir_ + N("t/sub")));
      }
    });
    EXPECT_EQ(exitCode, 5) << run.Log.Output;
    EXPECT_EQ(scans, 1) << "the swapped directory was scanned";
    const std::string sub = platform::FromNative(dir_ + N("t")) + platform::kPathSeparator + "sub" +
                            platform::kPathSeparator;
    const std::string error = asLink ? "20" : "2";
    EXPECT_TRUE(HasLine(run, "reading directory " + sub + " - failed with error " + error) ||
                HasLine(run, "reading directory " + sub + " - failed with error 40"))
        << run.Log.Output;
    EXPECT_FALSE(Exists("t/a.log"));
    EXPECT_TRUE(Exists("t/sub.old/b.log"));
    EXPECT_TRUE(asLink ? Exists("outside/victim.log") : Exists("t/sub/victim.log"));
    // Back as it was for the next row.
    if (asLink) {
      ASSERT_EQ(pt::RemoveFile(dir_ + N("t/sub")), 0);
    } else {
      ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub"), dir_ + N("outside")));
    }
    ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub.old"), dir_ + N("t/sub")));
    MakeFile("t/a.log", 9);
  }
}

// Tree scope closes each directory after its scan and reopens it from the working directory for
// its removals, with the same identity checks: a directory swapped in after the scans fails the
// files of the scanned one with error 2 and loses nothing of its own.
TEST_F(TreeRunTest, TreeScopeReopensOnlyTheScannedDirectory) {
  MakeFile("outside/b.log", 9);  // the name the scanned sub held
  testing::CleanupFixture run(1, dir_ + N("t"));
  run.Settings.Recurse = true;
  run.Settings.TreeScope = true;
  run.Settings.Age.Count = 5;
  const int exitCode = run.Run([&] {
    ASSERT_TRUE(pt::RenameFile(dir_ + N("t/sub"), dir_ + N("t/sub.old")));
    ASSERT_TRUE(pt::RenameFile(dir_ + N("outside"), dir_ + N("t/sub")));
  });
  EXPECT_EQ(exitCode, 5) << run.Log.Output;
  const std::string sub = platform::FromNative(dir_ + N("t")) + platform::kPathSeparator + "sub" +
                          platform::kPathSeparator;
  EXPECT_TRUE(HasLine(run, "deleting (age=9.00): " + sub + "b.log - failed with error 2"))
      << run.Log.Output;
  EXPECT_FALSE(Exists("t/a.log"));
  EXPECT_TRUE(Exists("t/sub/b.log"));
  EXPECT_TRUE(Exists("t/sub/victim.log"));
  EXPECT_TRUE(Exists("t/sub.old/b.log"));
}

// A directory the run emptied but something was written into meanwhile stays, with its skip
// line, and is no error; the file written stays too.
TEST_F(TreeRunTest, DirectoryWrittenIntoMeanwhileStays) {
  testing::CleanupFixture run(2, dir_ + N("t"));
  run.Settings.Recurse = true;
  run.Settings.TreeScope = true;
  run.Settings.RemoveEmptyDirs = true;
  run.Settings.Age.Count = 5;
  const int exitCode = run.Run([&] { MakeFile("t/sub/new.txt", 0); });
  EXPECT_EQ(exitCode, 0) << run.Log.Output;
  const std::string sub = platform::FromNative(dir_ + N("t")) + platform::kPathSeparator + "sub" +
                          platform::kPathSeparator;
  EXPECT_TRUE(HasLine(run, "skipped directory (not empty): " + sub)) << run.Log.Output;
  EXPECT_TRUE(HasLine(run,
                      "summary: 2 of 2 file(s) deleted, 0 failed, 2 B freed, 0 directories "
                      "removed"))
      << run.Log.Output;
  EXPECT_FALSE(Exists("t/sub/b.log"));
  EXPECT_TRUE(Exists("t/sub/new.txt"));
}

// An independent model of the two scopes: which files a run deletes, from the files' places and
// ages alone. A file is {directory components, name, age in days}.
struct ModelFile {
  std::vector<std::string> Dirs;
  std::string Name;
  double Age;
};

std::set<std::string> ModelDeletes(const std::vector<ModelFile>& files, const std::string& root,
                                   bool treeScope, int maxDepth, const std::string& excludeDir,
                                   int ageMin, int keep) {
  const auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
  };
  const auto dirPath = [&](const ModelFile& f) {
    std::string path = root;
    for (const std::string& d : f.Dirs) path += d + platform::kPathSeparator;
    return path;
  };
  // The lists: one per directory, or one for all.
  std::map<std::string, std::vector<const ModelFile*>> lists;
  for (const ModelFile& f : files) {
    if (static_cast<int>(f.Dirs.size()) > maxDepth) continue;
    if (f.Name.size() < 4 || f.Name.substr(f.Name.size() - 4) != ".log") continue;
    bool excluded = false;
    for (const std::string& d : f.Dirs) excluded = excluded || upper(d) == upper(excludeDir);
    if (excluded) continue;
    lists[treeScope ? std::string() : dirPath(f)].push_back(&f);
  }
  std::set<std::string> deleted;
  for (auto& [key, list] : lists) {
    // Oldest first, then name, then directory.
    std::sort(list.begin(), list.end(), [&](const ModelFile* a, const ModelFile* b) {
      if (a->Age != b->Age) return a->Age > b->Age;
      if (a->Name != b->Name) return a->Name < b->Name;
      return dirPath(*a) < dirPath(*b);
    });
    int remaining = static_cast<int>(list.size());
    for (const ModelFile* f : list) {
      if (remaining <= keep || f->Age <= ageMin) break;
      deleted.insert(dirPath(*f) + f->Name);
      --remaining;
    }
  }
  return deleted;
}

// Over generated trees and settings, the fake run reports exactly what the real run deletes
// (files and emptied directories), the real run's files are the model's, and nothing else goes.
TEST_F(TreeRunTest, RandomTreesFakeRealAndModelAgree) {
  std::mt19937 random(20261217);
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Names that differ in case alone are one name on Windows.
  const std::vector<std::string> dirNames = {"a", "b", "Cache",
                                             platform::kWindowsPaths ? "c2" : "cache", "d.log"};
  const std::vector<std::string> fileNames = {
      "a.log", "b.log", "c.txt", platform::kWindowsPaths ? "B2.log" : "B.log", "x.log"};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const NativeString top = dir_ + N("r") + NativeString(1, platform::kPathSeparator);
    ASSERT_TRUE(pt::MakeDirectory(dir_ + N("r")));
    const std::string root = platform::FromNative(top);
    const platform::FileTime now = pt::FileTimeNow();
    std::vector<ModelFile> files;
    std::set<std::string> dirs;
    for (int i = 0, n = 3 + pick(14); i < n; ++i) {
      ModelFile f;
      for (int depth = pick(4); depth > 0; --depth)
        f.Dirs.push_back(dirNames[static_cast<size_t>(pick(5))]);
      f.Name = fileNames[static_cast<size_t>(pick(5))];
      f.Age = pick(6) * 3 + 0.5;
      std::string rel;
      NativeString path = top;
      for (const std::string& d : f.Dirs) {
        rel += d + platform::kPathSeparator;
        path += N(d) + NativeString(1, platform::kPathSeparator);
        if (dirs.insert(rel).second) {
          ASSERT_TRUE(pt::MakeDirectory(path));
        }
      }
      path += N(f.Name);
      if (pt::PathExists(path)) continue;
      ASSERT_TRUE(pt::WriteTextFile(path, "x"));
      ASSERT_TRUE(pt::SetLastWriteTime(
          path, now - static_cast<platform::FileTime>(f.Age * pt::kTicksPerDay)));
      files.push_back(f);
    }
    TCleanupSettings settings;
    settings.WorkDir = root;
    settings.Patterns = {"*.log"};
    settings.Recurse = true;
    settings.TreeScope = pick(2) == 0;
    settings.MaxDepth = pick(2) == 0 ? 255 : pick(4);
    const std::string excludeDir = pick(2) == 0 ? "CACHE" : "none";
    settings.ExcludeDirs = {excludeDir};
    settings.Age.Count = pick(4) * 3;
    settings.KeepCount = pick(4);
    settings.RemoveEmptyDirs = pick(2) == 0;

    const auto reported = [](const std::string& output, const std::string& prefix) {
      std::set<std::string> paths;
      for (const std::string& line : Lines(output)) {
        if (line.rfind(prefix, 0) == 0) paths.insert(line.substr(line.find(": ") + 2));
      }
      return paths;
    };
    testing::CleanupFixture fake(1), real(1);
    fake.Settings = settings;
    fake.Settings.Fake = true;
    EXPECT_EQ(fake.Run(), 0) << fake.Log.Output;
    real.Settings = settings;
    EXPECT_EQ(real.Run(), 0) << real.Log.Output;

    std::set<std::string> goneFiles;
    for (const ModelFile& f : files) {
      std::string path = root;
      for (const std::string& d : f.Dirs) path += d + platform::kPathSeparator;
      if (!pt::PathExists(N(path + f.Name))) goneFiles.insert(path + f.Name);
    }
    std::set<std::string> goneDirs;
    for (const std::string& rel : dirs) {
      if (!pt::PathExists(N(root + rel))) goneDirs.insert(root + rel);
    }
    EXPECT_EQ(reported(fake.Log.Output, "faked deleting ("), goneFiles) << fake.Log.Output;
    EXPECT_EQ(reported(real.Log.Output, "deleting ("), goneFiles);
    EXPECT_EQ(reported(fake.Log.Output, "faked deleting directory"), goneDirs);
    EXPECT_EQ(reported(real.Log.Output, "deleting directory"), goneDirs);
    EXPECT_EQ(goneFiles,
              ModelDeletes(files, root, settings.TreeScope, settings.MaxDepth, excludeDir,
                           static_cast<int>(settings.Age.Count), settings.KeepCount));
    if (!settings.RemoveEmptyDirs) {
      EXPECT_TRUE(goneDirs.empty());
    }
    ASSERT_TRUE(pt::RemoveTree(dir_ + N("r")));
  }
}

// A clock that counts how often it is read.
class CountingClock final : public TClock {
 public:
  platform::ClockReading Now() const override {
    ++Reads;
    return {pt::FileTimeNow(), 0};
  }
  mutable int Reads = 0;
};

// Every directory's ages are measured from one instant, read once before the first scan.
TEST_F(TreeRunTest, OneClockReadingForTheWholeTree) {
  testing::CleanupFixture run(1, dir_ + N("t"));
  run.Settings.Recurse = true;
  run.Settings.Fake = true;
  CountingClock clock;
  EXPECT_EQ(run.Run({}, &clock), 0) << run.Log.Output;
  EXPECT_EQ(clock.Reads, 1);
  EXPECT_EQ(run.OutputLines().size(), 2u) << run.Log.Output;
}

}  // namespace
}  // namespace kestrove
