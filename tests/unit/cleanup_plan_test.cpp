// The decision of a cleanup run, driven by tables of lists in memory: no disk, no clock.
#include "tool/cleanup_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing.h"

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

 private:
  std::vector<Entry> entries_;
  std::vector<platform::FileIdentity> ids_;
};

std::int64_t Days(double days) {
  return static_cast<std::int64_t>(days * static_cast<double>(pt::kTicksPerDay));
}

// The fates as letters, one per entry: G goes, A skipped for its age, K kept by the keep count.
std::string Fates(const TCleanupPlan& plan) {
  std::string text;
  for (int i = 0; i < plan.Count(); ++i) {
    switch (plan.Fate(i)) {
      case efGoesForAge: text += 'G'; break;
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
    const TCleanupPlan plan = PlanCleanup(list, {kNow, c.ageMin, c.keep});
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
  EXPECT_EQ(Fates(PlanCleanup(list, {kNow, 3, 0})), "GAAA");
  EXPECT_EQ(Fates(PlanCleanup(list, {kNow, 0, 0})), "GGGA");
}

// Files of one time are ordered by the list; the plan takes them in that order, and the keep
// count falls between them.
TEST(CleanupPlan, TiesFollowTheListOrder) {
  const ListInMemory list({{Days(5), 1}, {Days(5), 2}, {Days(5), 3}});
  EXPECT_EQ(Fates(PlanCleanup(list, {kNow, 1, 1})), "GGK");
  EXPECT_EQ(Fates(PlanCleanup(list, {kNow, 1, 2})), "GKK");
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
    const TCleanupPlan plan = PlanCleanup(ListInMemory(c.entries), {kNow, c.ageMin, c.keep});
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
  const TCleanupPlan plan = PlanCleanup(ListInMemory(entries), {kNow, 1, 3});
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

TEST(CleanupPlan, EmptyList) {
  const TCleanupPlan plan = PlanCleanup(ListInMemory({}), {kNow, 0, 0});
  EXPECT_EQ(plan.Count(), 0);
  EXPECT_EQ(plan.Files(), 0);
  EXPECT_EQ(plan.FilesGoing(), 0);
}

}  // namespace
}  // namespace kestrove
