#include "filelist/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "test_util.h"
#include "virtual_disk.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::Lines;
using testing::MemoryLogger;
using testing::N;

// 2024-03-05 12:00:00 UTC, and a file time two days before it.
const platform::FileTime kNow = platform::FileTimeFromUnix(1709640000, 0);
const platform::FileTime kTwoDaysAgo = platform::FileTimeFromUnix(1709467200, 0);

class FileListTest : public testing::ScratchDir {
 protected:
  // Scans the scratch directory for `pattern` and returns the lines the scan wrote.
  std::vector<std::string> Scan(const std::string& pattern,
                                const std::vector<std::string>& excludes = {}) {
    log_.Output.clear();
    list_.ScanDirectory(dir_, {N(pattern)}, log_, excludes);
    return Lines(log_.Output);
  }
  // The names in the list, oldest first.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < list_.GetCount(); ++i) {
      names.push_back(platform::FromNative(list_.GetItem(i)->FileName()));
    }
    return names;
  }
  std::string Dir() const { return platform::FromNative(dir_); }
  // Makes f.log, written two days before the fixed clock's instant (UTC, no offset).
  void MakeFileTwoDaysOld() {
    MakeFile("f.log", 0);
    ASSERT_TRUE(platform::testing::SetLastWriteTime(dir_ + N("f.log"), kTwoDaysAgo));
  }

  testing::FixedClock clock_{{kNow, 0}};
  testing::QuietLogger log_{3};
  TFileList list_{log_};
};

TEST_F(FileListTest, OldestFirstWithEqualTimesOrderedByName) {
  const platform::FileTime time =
      platform::testing::FileTimeNow() - platform::testing::kTicksPerDay;
  for (const char* name : {"a.log", "B.log", "c.log"}) {
    MakeFile(name, 0);
    ASSERT_TRUE(platform::testing::SetLastWriteTime(dir_ + N(name), time));
  }
  MakeFile("old.log", 3);
  MakeFile("new.log", 0.5);
  Scan("*.log");
  EXPECT_EQ(Names(), (std::vector<std::string>{"old.log", "B.log", "a.log", "c.log", "new.log"}));
  EXPECT_EQ(list_.GetItem(0)->List, &list_);

  list_.Delete(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.log", "a.log", "c.log", "new.log"}));
  list_.Delete(2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.log", "a.log", "new.log"}));
  while (list_.GetCount() > 0) list_.Delete(0);
  EXPECT_THROW(list_.GetItem(0), EListError);
  EXPECT_TRUE(Exists("old.log")) << "removing an entry leaves the file";
}

// The time stamp of an added file is its local date-time as a day count: 2024-03-03 12:00 is day
// 45354.5 (day 0 is 1899-12-30).
TEST_F(FileListTest, ScanLogsEveryEntryAndSkipsDirectories) {
  MakeFileTwoDaysOld();
  ASSERT_TRUE(platform::testing::MakeDirectory(dir_ + N("sub.log")));
  TFileList list(log_, &clock_);
  list.ScanDirectory(dir_, {N("*")}, log_, {});
  auto lines = Lines(log_.Output);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "scanning directory \"" + Dir() + "\" with pattern \"*\":");
  EXPECT_EQ(lines.back(), "added total 1 file(s) to list");
  std::vector<std::string> entries(lines.begin() + 1, lines.end() - 1);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries,
            (std::vector<std::string>{"added file f.log with time stamp 45354.50 to list",
                                      "found file object .", "found file object ..",
                                      "found file object f.log", "found file object sub.log"}));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0)->FileName(), N("f.log"));
}

TEST_F(FileListTest, TimeStampOfAddedFileUsesTheLoggersDecimalSeparator) {
  MakeFileTwoDaysOld();
  log_.Format = testing::GermanSettings();
  TFileList list(log_, &clock_);
  list.ScanDirectory(dir_, {N("f.log")}, log_, {});
  const auto lines = Lines(log_.Output);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "added file f.log with time stamp 45354,50 to list");
}

TEST_F(FileListTest, ScansThatFindNothingLogOnlyStartAndTotal) {
  ASSERT_TRUE(platform::testing::MakeDirectory(dir_ + N("sub")));
  MakeFile(N("sub") + NativeString(1, platform::kPathSeparator) + N("a.log"), 5);
  MakeFile("a.log", 5);
  struct Case {
    NativeString dir;
    std::string pattern;
  };
  const Case cases[] = {
      {dir_ + N("missing"), "*"}, {dir_, "*.txt"},
      {dir_, "sub/*.log"},  // a separator never reaches into another directory
      {dir_, "sub\\*.log"},       {dir_, "../*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    log_.Output.clear();
    EXPECT_EQ(list_.ScanDirectory(c.dir, {N(c.pattern)}, log_, {}), 0) << "nothing failed";
    const std::string shown = platform::FromNative(c.dir) +
                              (c.dir == dir_ ? "" : std::string(1, platform::kPathSeparator));
    EXPECT_EQ(Lines(log_.Output),
              (std::vector<std::string>{
                  "scanning directory \"" + shown + "\" with pattern \"" + c.pattern + "\":",
                  "added total 0 file(s) to list"}));
    EXPECT_EQ(list_.GetCount(), 0);
  }
}

TEST_F(FileListTest, PatternsMatchLongNamesOnly) {
  // Windows matches 8.3 short names too (Wine makes one for every name): "*.log" would find
  // "a.log1" through "A~1.LOG". Case is ignored on Windows only.
  for (const char* name : {"a.log", "a.log1", "page.html", "B.LOG"}) MakeFile(name, 1);
  struct Case {
    std::string pattern;
    std::vector<std::string> posix;
    std::vector<std::string> windows;
  };
  const Case cases[] = {
      {"*.log", {"a.log"}, {"B.LOG", "a.log"}},
      {"*.htm", {}, {}},
      {"?.LOG", {"B.LOG"}, {"B.LOG", "a.log"}},
      {"*.*", {"B.LOG", "a.log", "a.log1", "page.html"}, {"B.LOG", "a.log", "a.log1", "page.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    TFileList list(log_);
    log_.Output.clear();
    list.ScanDirectory(dir_, {N(c.pattern)}, log_, {});
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) {
      names.push_back(platform::FromNative(list.GetItem(i)->FileName()));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, platform::kWindowsPaths ? c.windows : c.posix);
    // Refused names are not reported at all.
    std::vector<std::string> reported;
    for (const std::string& line : Lines(log_.Output)) {
      const std::string prefix = "found file object ";
      if (line.rfind(prefix, 0) == 0 && line != prefix + "." && line != prefix + "..") {
        reported.push_back(line.substr(prefix.size()));
      }
    }
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, names);
  }
}

// Exclude names fold as the system compares names. Windows: every letter, by the file system's
// upper-case table, as patterns fold (e-acute and E-acute are one name to NTFS; sharp s has no
// upper case there and stays itself). POSIX: only ASCII letters, every other byte exactly.
TEST_F(FileListTest, ExcludeNamesFoldAsTheSystemComparesNames) {
  const std::string eAcute = "\xC3\xA9";             // U+00E9
  const std::string EAcute = "\xC3\x89";             // U+00C9
  const std::string aUmlaut = "\xC3\xA4";            // U+00E4
  const std::string AUmlaut = "\xC3\x84";            // U+00C4
  const std::string sharpS = "\xC3\x9F";             // U+00DF
  const std::string capitalSharpS = "\xE1\xBA\x9E";  // U+1E9E
  const std::string ete = eAcute + "t" + eAcute + ".log";
  const std::string strasse = "stra" + sharpS + "e.log";
  struct Case {
    std::string exclude;
    std::string file;
    bool excludedOnPosix;
    bool excludedOnWindows;
  };
  const Case cases[] = {
      {"ABC.LOG", "abc.log", true, true},
      {"abc.log", "abc.log", true, true},
      {"abc.lo", "abc.log", false, false},
      {"a*.log", "abc.log", false, false},
      {"?bc.log", "abc.log", false, false},
      {"sub" + std::string(1, platform::kPathSeparator) + "abc.log", "abc.log", false, false},
      {aUmlaut + ".log", aUmlaut + ".log", true, true},
      {AUmlaut + ".log", aUmlaut + ".log", false, true},
      {EAcute + "T" + EAcute + ".LOG", ete, false, true},
      {ete, EAcute + "T" + EAcute + ".log", false, true},
      {"STRA" + sharpS + "E.LOG", strasse, true, true},
      {"STRASSE.LOG", strasse, false, false},
      {"STRA" + capitalSharpS + "E.LOG", strasse, false, false},
  };
  // The names are UTF-8 here, converted to native names where they meet the disk.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exclude + " / " + c.file);
    const bool excluded = platform::kWindowsPaths ? c.excludedOnWindows : c.excludedOnPosix;
    MakeFile(platform::ToNative(c.file), 1);
    TFileList list(log_);
    log_.Output.clear();
    list.ScanDirectory(dir_, {platform::ToNative(c.file)}, log_, {"other.log", c.exclude});
    EXPECT_EQ(list.GetCount(), excluded ? 0 : 1);
    const std::string line = "file " + c.file + " matches an entry in exclude list, ignored";
    const auto lines = Lines(log_.Output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), excluded ? 1 : 0);
    EXPECT_EQ(SameFileName(platform::ToNative(c.exclude), platform::ToNative(c.file)), excluded);
    ASSERT_EQ(platform::testing::RemoveFile(dir_ + platform::ToNative(c.file)), 0);
  }
  EXPECT_FALSE(SameFileName(N("x.log"), N("x.log ")));
}

TEST_F(FileListTest, FileFoundByTwoPatternsIsHeldOnce) {
  MakeFile("a.log", 3);
  MakeFile("b.log", 2);
  MakeFile("abc.txt", 1);
  Scan("*.log");
  const auto lines = Scan("a*");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.log", "b.log", "abc.txt"}));
  EXPECT_EQ(lines.back(), "added total 2 file(s) to list") << "the duplicate is counted";
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.rfind("added file a.log with time stamp ", 0) == 0;
                          }),
            1);
  EXPECT_EQ(list_.GetItem(0)->Directory(), dir_);
}

TEST_F(FileListTest, MergingKeepsTheOrderAcrossScans) {
  // Ages interleave between the two patterns, so the second scan lands at the front, in the
  // middle and at the end of the first.
  const double ages[] = {9.5, 8.5, 7.5, 6.5, 5.5, 4.5, 3.5, 2.5, 1.5};
  std::vector<std::string> expected;
  for (int i = 0; i < 9; ++i) {
    const std::string name = std::to_string(i) + (i % 2 ? ".txt" : ".log");
    MakeFile(name.c_str(), ages[i]);
    expected.push_back(name);
  }
  Scan("*.txt");
  Scan("*.log");
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(list_.CountOlderThan(0, ftLastWrite), 9);
  EXPECT_EQ(list_.CountOlderThan(5, ftLastWrite), 5);
  EXPECT_EQ(list_.CountOlderThan(9, ftLastWrite), 1);
  EXPECT_EQ(list_.CountOlderThan(10, ftLastWrite), 0);
}

TEST_F(FileListTest, FutureFilesAreNotOlderThanZeroDays) {
  MakeFile("past.log", 0.5);
  MakeFile("future.log", -1);
  Scan("*.log");
  EXPECT_EQ(Names(), (std::vector<std::string>{"past.log", "future.log"}));
  EXPECT_LT(list_.GetItem(1)->Age(ftLastWrite), 0);
  EXPECT_EQ(list_.CountOlderThan(0, ftLastWrite), 1);
}

TEST_F(FileListTest, EmptyDirectoryMeansTheCurrentOne) {
  MakeFile("here.log", 1);
  const NativeString previous = platform::testing::CurrentDirectory();
  ASSERT_TRUE(platform::testing::ChangeDirectory(dir_));
  log_.Output.clear();
  list_.ScanDirectory(NativeString(), {N("*.log")}, log_, {});
  platform::testing::ChangeDirectory(previous);
  EXPECT_EQ(Lines(log_.Output).front(), "scanning directory \"\" with pattern \"*.log\":");
  ASSERT_EQ(list_.GetCount(), 1);
  EXPECT_EQ(list_.GetItem(0)->Directory(), NativeString());
  EXPECT_EQ(list_.GetItem(0)->FullPath(), N("here.log"));
}

// An item holds the directory it was found in: a copy taken out of the list, or a TFileRef of
// one, still names its file and removes it through the scan's open directory after the list
// and its other items are gone (the sanitizer build would report a name read after its block
// was freed).
TEST_F(FileListTest, ItemCopiedOutOfTheListOutlivesIt) {
  MakeFile("a.log", 2);
  MakeFile("b.log", 1);
  std::vector<TFileListItem> kept;
  TFileRef ref;
  {
    testing::QuietLogger log(0);
    TFileList list(log);
    list.ScanDirectory(dir_, {N("*.log")}, log, {});
    ASSERT_EQ(list.GetCount(), 2);
    kept.push_back(*list.GetItem(0));
    ref = list.GetItem(1)->FileRef();
    while (list.GetCount() > 0) list.Delete(0);
  }
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].FullPath(), dir_ + N("a.log"));
  EXPECT_EQ(kept[0].FileRef().RemoveFromDisk(), 0);
  EXPECT_FALSE(Exists("a.log"));
  EXPECT_EQ(ref.Name, N("b.log"));
  EXPECT_EQ(ref.RemoveFromDisk(), 0);
  EXPECT_FALSE(Exists("b.log"));
}

TEST(FileList, AddTakesItemsInOrderAndDropsEqualOnes) {
  MemoryLogger log;
  const auto dir = std::make_shared<TScannedDirectory>();
  dir->Path = N("d/");
  auto item = [&](const char* name, platform::FileTime time) {
    platform::DirEntry e;
    e.Name = N(name);
    e.LastWriteTime = time;
    return TFileListItem(dir, e);
  };
  TFileList list(log);
  EXPECT_TRUE(list.HasFlag(flSorted));
  EXPECT_EQ(list.Add(item("b", 20)), 0);
  EXPECT_EQ(list.Add(item("a", 30)), 1);
  EXPECT_EQ(list.Add(item("c", 10)), 0);
  EXPECT_EQ(list.Add(item("b", 20)), 1) << "the index of the equal item";
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(2)->List, &list);
  EXPECT_THROW(list.Insert(list.GetItem(0), 0), EListError);
}

// A tree's list holds files of several directories: one with the time and name of a file of
// another directory is another file, and must not be dropped (a shorter list deletes more).
TEST(FileList, EqualTimeAndNameInTwoDirectoriesAreTwoFiles) {
  MemoryLogger log;
  const auto first = std::make_shared<TScannedDirectory>();
  first->Path = N("d/b/");
  const auto second = std::make_shared<TScannedDirectory>();
  second->Path = N("d/a/");
  auto item = [](const std::shared_ptr<TScannedDirectory>& dir, const char* name) {
    platform::DirEntry e;
    e.Name = N(name);
    e.LastWriteTime = 20;
    return TFileListItem(dir, e);
  };
  TFileList list(log);
  list.Add(item(first, "x.log"));
  list.Add(item(second, "x.log"));
  list.Add(item(first, "x.log"));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(0)->Directory(), N("d/a/")) << "ordered by the directory's path";
  EXPECT_EQ(list.GetItem(1)->Directory(), N("d/b/"));
}

}  // namespace
}  // namespace kestrove
