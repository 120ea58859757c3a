/*
 * Tests a sorted list of item pointers, and its flag announcements, through ValueList. ValueList
 * is a subclass that orders Value items by Key and records each Delete index, each Changed bit and
 * each Modified call. The fixture fills a list with three items before setting OnChange, so the
 * change count starts at zero. The tests drive Add, Find, Insert, Exchange, Clear and the
 * duplicate policies. They check the order through Tags, the announcements through the recorded
 * vectors, and misuse through the text of EListError. The last tests cover the free bit helpers
 * and BinarySearch, whose index on a miss is the place that keeps the order.
 */
#include "filelist/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "filelist/flag_objects.h"

namespace kestrove {
namespace {

// Key is the only thing Compare looks at; Tag is one letter per item, so Tags() can show the whole
// order as a string.
struct Value {
  int Key;
  char Tag;
};

// A sorted list of values ordered by key that records its deletions and announcements.
class ValueList : public TListSortedCustom<Value> {
 public:
  // The list is sorted from construction, so Add places each item by Compare; a test that wants an
  // unsorted list clears the flag afterwards.
  ValueList() { SetFlags(flSorted, true); }
  // Clear runs here, through the overridden Delete, while this object's members still exist; a
  // call from the base destructor would no longer reach the override.
  ~ValueList() override { Clear(); }

  // Gives a three-way result on Key alone, so two items with equal keys compare as 0, which is
  // what the duplicate policies act on; the third argument is not used.
  int Compare(const Value* a, const Value* b, const void*) const override {
    return a->Key < b->Key ? -1 : (a->Key > b->Key ? 1 : 0);
  }
  // Records the index before the base removes the item, so the order of Clear's deletions can be
  // checked.
  void Delete(int index) override {
    deleted.push_back(index);
    TListSortedCustom::Delete(index);
  }
  std::string Tags() const {
    std::string tags;
    for (int i = 0; i < GetCount(); ++i) tags += GetItem(i)->Tag;
    return tags;
  }

  // These are the logs the tests read; changed gets one entry per announced bit, not one per
  // SetFlags call.
  std::vector<int> deleted;
  std::vector<std::uint32_t> changed;
  int modified = 0;

 protected:
  // Calls the base after recording, so the base's own handling of the bit still happens.
  void Changed(std::uint32_t bits) override {
    changed.push_back(bits);
    TListSortedCustom::Changed(bits);
  }
  // Only counts the calls; the base Modified is not called.
  void Modified() override { ++modified; }
};

class ListsTest : public ::testing::Test {
 protected:
  // The list holds b(20), d(40) and f(60).
  void SetUp() override {
    // The items are added in key order, so they sit at indexes 0, 1 and 2; OnChange is attached
    // after the adds, so they are not counted.
    for (Value* v : {&b_, &d_, &f_}) list_.Add(v);
    list_.OnChange = [this](TFlagObjectCustum*) { ++changes_; };
    changes_ = 0;
  }

  // The values are members so that pointers to them stay valid; they are declared before list_, so
  // list_ is destroyed first.
  Value b_{20, 'b'}, d_{40, 'd'}, f_{60, 'f'};
  ValueList list_;
  int changes_ = 0;
};

TEST_F(ListsTest, SortedInsertionPutsEachItemAtItsPlace) {
  struct Case {
    Value item;
    int index;
    const char* tags;
  };
  // Each case goes into a fresh three-item list. For example, key 30 falls after 20 and before 40,
  // so Add returns 1 and the tags read bcdf.
  const Case cases[] = {
      {{10, 'a'}, 0, "abdf"},  // lower than all: the front
      {{30, 'c'}, 1, "bcdf"},  // between two neighbours
      {{50, 'e'}, 2, "bdef"},
      {{70, 'g'}, 3, "bdfg"},  // higher than all: the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags);
    ValueList list;
    for (Value* v : {&b_, &d_, &f_}) list.Add(v);
    // A local copy is needed because Add takes a non-const pointer and the case array is const.
    Value item = c.item;
    EXPECT_EQ(list.Add(&item), c.index);
    EXPECT_EQ(list.Tags(), c.tags);
    int found = -1;
    EXPECT_TRUE(list.Find(&item, nullptr, &found));
    EXPECT_EQ(found, c.index);
  }
}

TEST_F(ListsTest, FindGivesThePlaceThatKeepsTheOrder) {
  const Value missing{45, 'x'};
  int index = -1;
  // Key 45 is absent, yet Find still writes 2, the slot between d(40) and f(60) where an insert
  // keeps the order; IndexOf answers -1 for the same miss.
  EXPECT_FALSE(list_.Find(&missing, nullptr, &index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list_.IndexOf(&missing), -1);
  EXPECT_EQ(list_.IndexOf(&f_), 2);
}

TEST_F(ListsTest, DuplicatePolicies) {
  Value equal{40, 'D'};
  // The flag is cleared first so the test can see whether an ignored duplicate sets it again.
  list_.SetFlags(flModified, false);

  // Under dpIgnore, Add finds the equal key 40 at index 1 and returns that index without
  // inserting, announcing or marking the list modified.
  list_.Duplicates = dpIgnore;
  EXPECT_EQ(list_.Add(&equal), 1) << "the index of the equal item";
  EXPECT_EQ(list_.Tags(), "bdf");
  EXPECT_EQ(changes_, 0);
  EXPECT_FALSE(list_.HasFlag(flModified));

  // dpError throws and leaves both the items and the change count as they were.
  list_.Duplicates = dpError;
  try {
    list_.Add(&equal);
    ADD_FAILURE() << "no EListError";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "In der Stringliste sind Duplikate nicht erlaubt");
  }
  EXPECT_EQ(list_.Tags(), "bdf");
  EXPECT_EQ(changes_, 0);

  // dpAccept inserts at the found place, which is in front of the equal item, so D lands at index
  // 1; only this path fires OnChange and sets flModified.
  list_.Duplicates = dpAccept;
  EXPECT_EQ(list_.Add(&equal), 1);
  EXPECT_EQ(list_.Tags(), "bDdf") << "in front of the equal item";
  EXPECT_EQ(changes_, 1);
  EXPECT_TRUE(list_.HasFlag(flModified));
}

TEST_F(ListsTest, ClearDeletesFromTheLastItemAndClearsModified) {
  // The adds made in SetUp set flModified, which Clear must reset.
  ASSERT_TRUE(list_.HasFlag(flModified));
  list_.Clear();
  // Clear deletes from the highest index down (2, 1, 0), so no index still to be deleted shifts;
  // each deletion fires OnChange once.
  EXPECT_EQ(list_.deleted, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(changes_, 3);
  EXPECT_EQ(list_.GetCount(), 0);
  EXPECT_FALSE(list_.HasFlag(flModified));
}

// A new list has capacity 0, Add allocates, and deleting the only item brings the capacity back to
// 0.
TEST_F(ListsTest, StorageExistsOnlyWhileItemsAreHeld) {
  ValueList list;
  EXPECT_EQ(list.GetCapacity(), 0);
  Value only{1, 'o'};
  EXPECT_EQ(list.Add(&only), 0);
  EXPECT_GE(list.GetCapacity(), 1);
  list.Delete(0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 0);
}

// Each misuse throws EListError and leaves the list unchanged; an out-of-range message carries the
// index that was given.
TEST_F(ListsTest, MisuseRaisesListErrors) {
  Value item{5, 'x'};
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {"GetItem past the end", [&] { list_.GetItem(3); },
       "Der Index der Liste \xC3\xBC"
       "berschreitet das Maximum (3)"},
      {"Delete before the start", [&] { list_.Delete(-1); },
       "Der Index der Liste \xC3\xBC"
       "berschreitet das Maximum (-1)"},
      {"Insert into a sorted list", [&] { list_.Insert(&item, 0); },
       "Operation bei sortierten Stringlisten nicht erlaubt"},
      {"Exchange in a sorted list", [&] { list_.Exchange(0, 1); },
       "Operation bei sortierten Stringlisten nicht erlaubt"},
      {"Insert past the end", [&] { list_.Insert(&item, 4); },
       "Der Index der Liste \xC3\xBC"
       "berschreitet das Maximum (4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no EListError";
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(list_.Tags(), "bdf");
}

// With flSorted cleared, Add appends and Insert places an item at the given index. dpError still
// rejects an equal key. Setting flSorted again sorts the held items; the test does not fix which
// of the two key-30 items comes first.
TEST(Lists, UnsortedListInsertsAnywhereAndSortsWhenSortedIsSet) {
  ValueList list;
  list.SetFlags(flSorted, false);
  list.Duplicates = dpAccept;
  Value c{30, 'c'}, a{10, 'a'}, b{20, 'b'}, twin{30, 'C'};
  list.Add(&c);
  list.Add(&a);
  list.Insert(&b, 1);
  EXPECT_EQ(list.Tags(), "cba");
  EXPECT_EQ(list.Add(&twin), 3) << "dpAccept on an unsorted list appends";
  list.Exchange(0, 3);
  EXPECT_EQ(list.Tags(), "Cbac");

  list.Duplicates = dpError;
  try {
    list.Insert(&twin, 2);
    ADD_FAILURE() << "no EListError";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "In der Stringliste sind Duplikate nicht erlaubt");
  }

  list.SetFlags(flSorted, true);
  EXPECT_EQ(list.Tags().substr(0, 2), "ab");
  EXPECT_EQ(list.GetItem(2)->Key, 30);
  EXPECT_EQ(list.GetItem(3)->Key, 30);
}

// OnCompare takes precedence over the Compare override: ValueList's ascending Compare would give
// abc, while the descending handler gives cba.
TEST(Lists, OnCompareReplacesCompare) {
  ValueList list;
  list.OnCompare = [](TListCustom<Value>*, const Value* a, const Value* b) {
    return a->Key > b->Key ? -1 : (a->Key < b->Key ? 1 : 0);  // descending
  };
  Value a{1, 'a'}, b{2, 'b'}, c{3, 'c'};
  for (Value* v : {&b, &a, &c}) list.Add(v);
  EXPECT_EQ(list.Tags(), "cba");
}

// Without a Compare override the items are ordered by address. Array elements sit at rising
// addresses, so they come out in array order whatever the add order. Under the default Duplicates
// policy, adding a held pointer returns its index and the count stays 3.
TEST(Lists, DefaultComparisonOrdersByReference) {
  TListSortedCustom<Value> list;
  list.SetFlags(flSorted, true);
  Value values[3] = {{0, 'x'}, {0, 'y'}, {0, 'z'}};
  for (Value* v : {&values[2], &values[0], &values[1]}) list.Add(v);
  EXPECT_EQ(list.GetItem(0), &values[0]);
  EXPECT_EQ(list.GetItem(2), &values[2]);
  EXPECT_EQ(list.Add(&values[1]), 1) << "the same reference is a duplicate";
  EXPECT_EQ(list.GetCount(), 3);
}

// flSorted is already set, so setting flModified|flSorted announces only flModified; each bit that
// changes is announced on its own. The handler added with 4 is called once, after bit 4 is in
// Flags and before bit 8 is. Clears made between BeginUpdate and EndUpdate are not announced, not
// even at EndUpdate.
TEST(FlagObjects, SetFlagsAnnouncesEachChangedBitOnce) {
  ValueList list;  // flSorted already set
  list.changed.clear();
  std::vector<std::uint32_t> heard;
  list.NotifyEvents.Add(
      [&](TFlagObjectCustum* sender) {
        EXPECT_EQ(sender, &list);
        heard.push_back(list.Flags());
      },
      4);

  list.SetFlags(flModified | flSorted, true);
  EXPECT_EQ(list.changed, (std::vector<std::uint32_t>{flModified}));
  EXPECT_EQ(list.modified, 1);

  list.SetFlags(4 | 8, true);
  EXPECT_EQ(list.changed, (std::vector<std::uint32_t>{flModified, 4, 8}));
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{1 | 2 | 4})) << "after the bit got its value";

  list.BeginUpdate();
  list.SetFlags(4 | 8, false);
  list.EndUpdate();
  EXPECT_EQ(list.changed.size(), 3u) << "no announcement while updating";
  EXPECT_EQ(list.Flags(), flModified | flSorted);
}

// LowestBit returns and removes the lowest set bit and stores it through its second argument: 12
// gives 4 and leaves 8, while 0 returns 0 and leaves the output alone. BitNumber counts from 1 at
// the lowest set bit, so 12 gives 3. SetBits returns whether the word changed: 5 with 6 set
// becomes 7, and 7 with 3 cleared becomes 4.
TEST(FlagObjects, BitHelpers) {
  std::uint32_t bits = 12;
  std::uint32_t bit = 99;
  EXPECT_EQ(LowestBit(&bits, &bit), 4u);
  EXPECT_EQ(bit, 4u);
  EXPECT_EQ(bits, 8u);
  bits = 0;
  EXPECT_EQ(LowestBit(&bits, &bit), 0u);
  EXPECT_EQ(bit, 4u) << "left alone";
  EXPECT_EQ(LowestBit(&(bits = 0x80000000u), &bit), 0x80000000u);

  const std::pair<std::uint32_t, int> numbers[] = {{0, 0}, {1, 1},  {2, 2},
                                                   {4, 3}, {12, 3}, {0x80000000u, 32}};
  for (const auto& [word, number] : numbers) EXPECT_EQ(BitNumber(word), number) << word;

  std::uint32_t word = 5;
  EXPECT_FALSE(SetBits(&word, 4, true));
  EXPECT_FALSE(SetBits(&word, 2, false));
  EXPECT_EQ(word, 5u);
  EXPECT_TRUE(SetBits(&word, 6, true));
  EXPECT_EQ(word, 7u);
  EXPECT_TRUE(SetBits(&word, 3, false));
  EXPECT_EQ(word, 4u);
}

// The range low..high is inclusive; on a miss, index is where the key would go. For example, 5
// goes after 1,3,3,3 at index 4, and 9 goes past the end at 5. An empty range (low > high) answers
// low; a hit on 3 may land anywhere in the run of equal keys.
TEST(BinarySearchTest, EmptyRangeAndEqualRuns) {
  const int keys[] = {1, 3, 3, 3, 7};
  auto compare = [](int item, int key, const void*) { return item < key ? -1 : (item > key); };
  auto get = [&](int i) { return keys[i]; };
  int index = -1;
  EXPECT_FALSE(BinarySearch(2, 1, &index, compare, get, nullptr, 5));
  EXPECT_EQ(index, 2) << "an empty range answers its low end";
  EXPECT_TRUE(BinarySearch(0, 4, &index, compare, get, nullptr, 3));
  EXPECT_EQ(keys[index], 3);
  EXPECT_FALSE(BinarySearch(0, 4, &index, compare, get, nullptr, 5));
  EXPECT_EQ(index, 4) << "four keys are lower";
  EXPECT_FALSE(BinarySearch(0, 4, &index, compare, get, nullptr, 9));
  EXPECT_EQ(index, 5);
}

}  // namespace
}  // namespace kestrove
