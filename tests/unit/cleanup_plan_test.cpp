// The decision of a cleanup run, driven by tables of lists in memory: no disk, no clock.
#include "tool/cleanup_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "support/retention.h"

namespace kestrove {
namespace {

using platform::FileTime;
namespace pt = platform::testing;

// The reference instant of every table: an arbitrary UTC file time.
constexpr FileTime kNow = 133000000000000000ULL;

// A list in memory: entries oldest first, each an age in ticks before kNow and a file number
// (entries with one number are names of one file).
class ListInMemory final : public TPlanSource {
 public:
  struct Entry {
    std::int64_t ageTicks;
    std::uint64_t file;
    // The file's size, the bytes it takes on its disk, and its number of names on that disk.
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    std::uint32_t links = 1;
  };
  explicit ListInMemory(std::vector<Entry> entries) : entries_(std::move(entries)) {
    for (const Entry& e : entries_) ids_.push_back({7, e.file});
  }
  int Count() const override { return static_cast<int>(entries_.size()); }
  FileTime LastWrite(int index) const override {
    return kNow - static_cast<FileTime>(entries_[static_cast<size_t>(index)].ageTicks);
  }
  const platform::FileIdentity& Identity(int index) const override {
    return ids_[static_cast<size_t>(index)];
  }
  std::uint64_t Size(int index) const override { return entries_[static_cast<size_t>(index)].size; }
  std::uint64_t FreedBytes(int index, int namesListed) const override {
    const Entry& e = entries_[static_cast<size_t>(index)];
    return e.links > static_cast<std::uint32_t>(namesListed) ? 0 : e.allocated;
  }

 private:
  std::vector<Entry> entries_;
  std::vector<platform::FileIdentity> ids_;
};

// The settings of a plan by the age rule in whole days and the keep count alone.
TPlanSettings Rules(std::int32_t ageDays, std::int32_t keep) {
  TPlanSettings settings;
  settings.Reference = kNow;
  settings.AgeTicks = TAge{ageDays}.Ticks();
  settings.KeepCount = keep;
  return settings;
}

std::int64_t Days(double days) {
  return static_cast<std::int64_t>(days * static_cast<double>(pt::kTicksPerDay));
}

// The fates as letters, one per entry: G goes for its age, S for the size cap, F for the
// free-space target, A skipped for its age, K kept by the keep count.
std::string Fates(const TCleanupPlan& plan) {
  std::string text;
  for (int i = 0; i < plan.Count(); ++i) {
    switch (plan.Fate(i)) {
      case efGoesForAge: text += 'G'; break;
      case efGoesForMaxSize: text += 'S'; break;
      case efGoesForMinFree: text += 'F'; break;
      case efSkippedAge: text += 'A'; break;
      case efSkippedKeep: text += 'K'; break;
    }
  }
  return text;
}

// Every row of the worked example: ages 45.20, 31.00, exactly 30, 12.50 and 0.30 days.
TEST(CleanupPlan, WorkedExample) {
  const ListInMemory list({{Days(45.2), 1},
                           {Days(31), 2},
                           {30 * static_cast<std::int64_t>(pt::kTicksPerDay), 3},
                           {Days(12.5), 4},
                           {Days(0.3), 5}});
  struct Case {
    std::int32_t ageMin;
    std::int32_t keep;
    const char* fates;
    int going;
  };
  const Case cases[] = {
      {30, 2, "GGAAA", 2},  // the first file not old enough ends all deleting
      {30, 4, "GKKKK", 1},  // the keep count stops the walk after a.log
      {0, 0, "GGGGG", 5},  {0, 5, "KKKKK", 0},          {30, 0, "GGAAA", 2},
      {12, 1, "GGGGK", 4}, {2147483647, 0, "AAAAA", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("AgeMin " + std::to_string(c.ageMin) + ", keep " + std::to_string(c.keep));
    const TCleanupPlan plan = PlanCleanup(list, Rules(c.ageMin, c.keep));
    EXPECT_EQ(Fates(plan), c.fates);
    EXPECT_EQ(plan.FilesGoing(), c.going);
    EXPECT_EQ(plan.Files(), 5);
  }
}

// Ages compare whole ticks: one tick past the limit goes, the limit itself stays; a file from the
// future stays at AgeMin 0.
TEST(CleanupPlan, AgeBoundaryToTheTick) {
  const std::int64_t day = static_cast<std::int64_t>(pt::kTicksPerDay);
  const ListInMemory list({{3 * day + 1, 1}, {3 * day, 2}, {3 * day - 1, 3}, {-1, 4}});
  EXPECT_EQ(Fates(PlanCleanup(list, Rules(3, 0))), "GAAA");
  EXPECT_EQ(Fates(PlanCleanup(list, Rules(0, 0))), "GGGA");
}

// Files of one time are ordered by the list; the plan takes them in that order, and the keep
// count falls between them.
TEST(CleanupPlan, TiesFollowTheListOrder) {
  const ListInMemory list({{Days(5), 1}, {Days(5), 2}, {Days(5), 3}});
  EXPECT_EQ(Fates(PlanCleanup(list, Rules(1, 1))), "GGK");
  EXPECT_EQ(Fates(PlanCleanup(list, Rules(1, 2))), "GKK");
}

// A file with several names is one file: one keep place, decided at its oldest name by its
// youngest, and all names share the decision, also names beyond the walk's end.
TEST(CleanupPlan, NamesOfOneFile) {
  struct Case {
    const char* name;
    std::vector<ListInMemory::Entry> entries;
    std::int32_t ageMin;
    std::int32_t keep;
    const char* fates;
    int files;
    int going;
  };
  const Case cases[] = {
      // Two names count once: with keep 1, both names of file 1 go and file 2 stays.
      {"HardLinksCountOnce", {{Days(10), 1}, {Days(9), 1}, {Days(8), 2}}, 1, 1, "GGK", 2, 1},
      // The youngest name is not old enough: the file stays, its names get age lines where the
      // walk reached them and keep lines beyond.
      {"YoungestNameDecides", {{Days(10), 1}, {Days(9), 2}, {Days(0.5), 1}}, 1, 0, "AGA", 2, 1},
      {"YoungestNameBeyondTheWalk",
       {{Days(10), 1}, {Days(9), 2}, {Days(0.5), 1}},
       1,
       1,
       "AGK",
       2,
       1},
      // The later name of a file that goes lies among the kept ones and goes too.
      {"LaterNameAmongTheKept",
       {{Days(10), 1}, {Days(9), 2}, {Days(8), 3}, {Days(7), 1}},
       1,
       2,
       "GKKG",
       3,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCleanupPlan plan = PlanCleanup(ListInMemory(c.entries), Rules(c.ageMin, c.keep));
    EXPECT_EQ(Fates(plan), c.fates);
    EXPECT_EQ(plan.Files(), c.files);
    EXPECT_EQ(plan.FilesGoing(), c.going);
  }
}

// Groups far down a long list, one spanning the removal batch boundary at 4096: found, counted
// once, and decided as one.
TEST(CleanupPlan, GroupsAcrossTheBatchBoundary) {
  std::vector<ListInMemory::Entry> entries;
  for (int i = 0; i < 5000; ++i)
    entries.push_back({Days(100) - i, static_cast<std::uint64_t>(i + 10)});
  entries[4095].file = 1;
  entries[4096].file = 1;
  entries[4999].file = 2;
  entries[10].file = 2;
  const TCleanupPlan plan = PlanCleanup(ListInMemory(entries), Rules(1, 3));
  EXPECT_EQ(plan.Files(), 4998);
  EXPECT_EQ(plan.FilesGoing(), 4995);
  ASSERT_NE(plan.GroupOf(4095), nullptr);
  EXPECT_EQ(*plan.GroupOf(4096), (std::vector<int>{4095, 4096}));
  EXPECT_EQ(*plan.GroupOf(4999), (std::vector<int>{10, 4999}));
  EXPECT_EQ(plan.GroupOf(4097), nullptr);
  // File 2's youngest name is the list's youngest entry, beyond the keep count, yet it goes with
  // its oldest; the three entries before it stay for the keep count.
  EXPECT_TRUE(plan.Goes(10));
  EXPECT_TRUE(plan.Goes(4999));
  EXPECT_TRUE(plan.Goes(4095) && plan.Goes(4096));
  EXPECT_EQ(plan.Fate(4996), efSkippedKeep);
  EXPECT_EQ(plan.Fate(4998), efSkippedKeep);
  EXPECT_TRUE(plan.Goes(4995));
}

// Ages with a unit compare whole ticks like days: -a=36h keeps a file exactly 36 hours old and
// removes one a tick older; 90min and 2w alike.
TEST(CleanupPlan, AgeUnitsToTheTick) {
  struct Case {
    TAge age;
    std::int64_t ticks;
  };
  const std::int64_t minute = 600000000;
  const Case cases[] = {{{36, auHours, true}, 36 * 60 * minute},
                        {{90, auMinutes, true}, 90 * minute},
                        {{2, auWeeks, true}, 2 * 7 * 1440 * minute},
                        {{3, auDays, true}, 3 * 1440 * minute}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    const ListInMemory list({{c.ticks + 1, 1}, {c.ticks, 2}, {c.ticks - 1, 3}});
    TPlanSettings settings = Rules(0, 0);
    settings.AgeTicks = c.age.Ticks();
    EXPECT_EQ(Fates(PlanCleanup(list, settings)), "GAA");
  }
}

// Every rule alone and combined, from the oldest end: a file goes when any rule calls for it,
// counted for the first rule in the order age, size cap, free space; the keep count protects
// the youngest; without the age rule no file goes for its age.
TEST(CleanupPlan, SizeRules) {
  // Five files of 100 bytes taking 128 on the disk, 40 to 1 days old.
  const std::vector<ListInMemory::Entry> five = {{Days(40), 1, 100, 128},
                                                 {Days(20), 2, 100, 128},
                                                 {Days(10), 3, 100, 128},
                                                 {Days(5), 4, 100, 128},
                                                 {Days(1), 5, 100, 128}};
  // The same, the oldest with a name outside the list: removing it frees nothing.
  std::vector<ListInMemory::Entry> linkedOut = five;
  linkedOut[0].links = 2;
  // The oldest file with two names, both listed: one file, freeing its space once.
  const std::vector<ListInMemory::Entry> linkedIn = {{Days(40), 1, 100, 128, 2},
                                                     {Days(20), 2, 100, 128},
                                                     {Days(10), 1, 100, 128, 2},
                                                     {Days(5), 4, 100, 128}};
  constexpr std::int64_t kNone = -1;
  struct Case {
    const char* name;
    const std::vector<ListInMemory::Entry>& entries;
    std::int32_t ageDays;  // kNone: no age rule
    std::int32_t keep;
    std::int64_t maxSize;  // kNone: no cap
    std::int64_t minFree;  // kNone: no target
    std::uint64_t freeBytes;
    const char* fates;
    int forAge, forMaxSize, forMinFree;
  };
  const Case cases[] = {
      {"AgeAlone", five, 15, 0, kNone, kNone, 0, "GGAAA", 2, 0, 0},
      {"CapAlone", five, kNone, 0, 250, kNone, 0, "SSSAA", 0, 3, 0},
      {"CapMetExactlyStays", five, kNone, 0, 300, kNone, 0, "SSAAA", 0, 2, 0},
      {"CapNeverReached", five, kNone, 0, 1000, kNone, 0, "AAAAA", 0, 0, 0},
      {"CapZeroStopsAtKeep", five, kNone, 2, 0, kNone, 0, "SSSKK", 0, 3, 0},
      {"KeepAllProtectsAll", five, kNone, 5, 0, kNone, 0, "KKKKK", 0, 0, 0},
      {"AgeThenCap", five, 15, 0, 250, kNone, 0, "GGSAA", 2, 1, 0},
      {"AgeTakesWhatCapWould", five, 15, 0, 300, kNone, 0, "GGAAA", 2, 0, 0},
      {"AgeAndCapWithKeep", five, 15, 4, 0, kNone, 0, "GKKKK", 1, 0, 0},
      {"FreeAlone", five, kNone, 0, kNone, 300, 100, "FFAAA", 0, 0, 2},
      {"FreeMetExactlyStays", five, kNone, 0, kNone, 300, 300, "AAAAA", 0, 0, 0},
      {"FreeZeroTarget", five, kNone, 0, kNone, 0, 0, "AAAAA", 0, 0, 0},
      {"FreeNeverMetStopsAtKeep", five, kNone, 1, kNone, 1000000, 0, "FFFFK", 0, 0, 4},
      {"AgeThenFree", five, 15, 0, kNone, 300, 0, "GGFAA", 2, 0, 1},
      {"AgeFreesEnough", five, 15, 0, kNone, 256, 0, "GGAAA", 2, 0, 0},
      {"AllThree", five, 15, 0, 250, 600, 0, "GGSFF", 2, 1, 2},
      {"AllThreeWithKeep", five, 15, 1, 250, 600, 0, "GGSFK", 2, 1, 1},
      {"NameOutsideFreesNothing", linkedOut, kNone, 0, kNone, 200, 0, "FFFAA", 0, 0, 3},
      {"NamesInsideFreeOnce", linkedIn, kNone, 0, kNone, 200, 0, "FFFA", 0, 0, 2},
      {"CapCountsAFileOnce", linkedIn, kNone, 0, 200, kNone, 0, "SASA", 0, 1, 0},
      {"NoRuleAtAll", five, kNone, 0, kNone, kNone, 0, "AAAAA", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPlanSettings settings = Rules(c.ageDays == kNone ? 0 : c.ageDays, c.keep);
    settings.AgeRule = c.ageDays != kNone;
    if (c.maxSize != kNone) settings.MaxSize = static_cast<std::uint64_t>(c.maxSize);
    if (c.minFree != kNone) settings.MinFree = static_cast<std::uint64_t>(c.minFree);
    settings.FreeBytes = c.freeBytes;
    const TCleanupPlan plan = PlanCleanup(ListInMemory(c.entries), settings);
    EXPECT_EQ(Fates(plan), c.fates);
    EXPECT_EQ(plan.FilesGoingFor(efGoesForAge), c.forAge);
    EXPECT_EQ(plan.FilesGoingFor(efGoesForMaxSize), c.forMaxSize);
    EXPECT_EQ(plan.FilesGoingFor(efGoesForMinFree), c.forMinFree);
    EXPECT_EQ(plan.FilesGoing(), c.forAge + c.forMaxSize + c.forMinFree);
  }
}

// Free space near the top of the range neither wraps nor stops the target early.
TEST(CleanupPlan, FreeSpaceDoesNotWrap) {
  const std::uint64_t max = UINT64_MAX;
  const ListInMemory list({{Days(3), 1, 10, max}, {Days(2), 2, 10, max}, {Days(1), 3, 10, 1}});
  TPlanSettings settings = Rules(0, 0);
  settings.AgeRule = false;
  settings.MinFree = max;
  settings.FreeBytes = 5;
  EXPECT_EQ(Fates(PlanCleanup(list, settings)), "FAA");
}

TEST(CleanupPlan, EmptyList) {
  const TCleanupPlan plan = PlanCleanup(ListInMemory({}), Rules(0, 0));
  EXPECT_EQ(plan.Count(), 0);
  EXPECT_EQ(plan.Files(), 0);
  EXPECT_EQ(plan.FilesGoing(), 0);
}

}  // namespace
}  // namespace kestrove
