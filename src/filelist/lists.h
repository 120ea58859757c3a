// Generic lists of item references with sorted insertion by binary search.
//
// TListCustom<T> holds references to T (it never frees them) and leaves the storage to a
// subclass: it inserts in comparison order through the overridable DoCompare, applies a policy to
// items that compare equal to one already held, deletes and clears through overridable
// operations, raises change events and reports misuse by throwing EListError.
// TListSortedCustom<T> adds the storage: a vector of references that exists only while the list
// holds items.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "filelist/flag_objects.h"

namespace kestrove {

// What Add and Insert do with an item that compares equal to one held.
enum TDuplicatePolicy : std::uint8_t {
  dpIgnore = 0,  // not added
  dpAccept = 1,  // added
  dpError = 2,   // EListError
};

// Misuse of a list: an index outside the items, an insertion at a chosen place into a sorted
// list, or a refused duplicate.
class EListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The messages of EListError; "%d" stands for the value passed along.
inline constexpr std::string_view SListIndexError =
    "Der Index der Liste \xC3\xBC"
    "berschreitet das Maximum (%d)";
inline constexpr std::string_view SSortedListError =
    "Operation bei sortierten Stringlisten nicht erlaubt";
inline constexpr std::string_view SDuplicateItem =
    "In der Stringliste sind Duplikate nicht erlaubt";
inline constexpr std::string_view SListCapacityError =
    "Die Kapazit\xC3\xA4t der Liste ist ersch\xC3\xB6pft (%d)";
inline constexpr std::string_view SListCountError = "Zu viele Eintr\xC3\xA4ge in der Liste (%d)";

// Throws EListError with `message` formatted with `value`.
[[noreturn]] void RaiseListError(std::string_view message, int value);

// Searches positions low..high, which must be in ascending order, for one whose item compares
// equal to `item`: `compare(item, getItem(position), data)` returns <0, 0 or >0. Returns true
// when one was found, with its position in *index; the search stops at the first equal item it
// probes, which among several equal items need not be the first. Otherwise returns false with
// *index at the number of items that compare lower, the position that keeps the order. An empty
// range (high < low) returns false with *index = low.
template <class Item, class CompareFn, class GetItemFn>
bool BinarySearch(int low, int high, int* index, CompareFn&& compare, GetItemFn&& getItem,
                  const void* data, const Item& item) {
  int position = low;
  bool found = false;
  while (high >= position) {
    const int mid = position + (high - position) / 2;
    const int c = compare(item, getItem(mid), data);
    if (c > 0) {
      position = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        position = mid;
      }
    }
  }
  *index = position;
  return found;
}

template <class T>
class TListCustom : public TModifyObject {
 public:
  // Replaces DoCompare's use of Compare when assigned: returns <0, 0 or >0.
  using TListCompareEvent = std::function<int(TListCustom* sender, const T* item1, const T* item2)>;

  // What Add and Insert do with an item equal to one held.
  TDuplicatePolicy Duplicates = dpIgnore;
  // Called after every insertion and deletion when assigned.
  TNotifyEvent OnChange;
  // When assigned, decides the order instead of Compare.
  TListCompareEvent OnCompare;

  // Inserts `item`: on a sorted list at its place in the order, otherwise at the end. An item
  // equal to one held is dropped (dpIgnore), put in front of the equal item the search met
  // (dpAccept) or refused with EListError (dpError). Returns the index where the item was put
  // or where the equal item was found.
  int Add(T* item) {
    if (!this->HasFlag(flSorted) && Duplicates == dpAccept) {
      const int index = GetCount();
      InsertAt(index, item);
      return index;
    }
    int index = 0;
    if (!Find(item, nullptr, &index) || Duplicates == dpAccept) {
      InsertAt(index, item);
    } else if (Duplicates == dpError) {
      ListError(SDuplicateItem, 0);
    }
    return index;
  }

  // Returns whether an item equal to `item` is held; *index (when given) receives its index or,
  // when none is held, the index that keeps a sorted list in order (GetCount on an unsorted
  // list). A sorted list searches by binary search, an unsorted one from the front.
  bool Find(const T* item, const void* data, int* index = nullptr) const {
    int position = 0;
    bool found = false;
    if (this->HasFlag(flSorted)) {
      found = BinarySearch(
          0, GetCount() - 1, &position,
          [this](const T* a, const T* b, const void* d) { return DoCompare(a, b, d); },
          [this](int i) { return GetItem(i); }, data, item);
    } else {
      position = IndexOf(item);
      found = position >= 0;
      if (!found) position = GetCount();
    }
    if (index) *index = position;
    return found;
  }

  // Returns the first index whose item compares equal to `item`, or -1.
  int IndexOf(const T* item) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
      if (DoCompare(item, GetItem(i), nullptr) == 0) return i;
    }
    return -1;
  }

  // Sorts all items into ascending DoCompare order (quicksort, the middle item as pivot).
  void Sort() {
    if (GetCount() > 1) QuickSort(0, GetCount() - 1);
  }

  // Returns OnCompare's answer when it is assigned, else Compare's.
  virtual int DoCompare(const T* item1, const T* item2, const void* data) const {
    if (OnCompare) return OnCompare(const_cast<TListCustom*>(this), item1, item2);
    return Compare(item1, item2, data);
  }
  // The order of the items: <0, 0 or >0 as item1 is lower than, equal to or higher than item2.
  virtual int Compare(const T* item1, const T* item2, const void* data) const = 0;
  // Throws EListError with `message` formatted with `value`.
  [[noreturn]] virtual void ListError(std::string_view message, int value) const {
    RaiseListError(message, value);
  }

  // Returns how many items the storage holds room for.
  virtual int GetCapacity() const { return GetCount(); }
  // Asks the storage to make room for `capacity` items; a hint only.
  virtual void SetCapacity(int capacity) { (void)capacity; }
  // Returns the number of items.
  virtual int GetCount() const = 0;
  // Returns the item at `index`; throws EListError for an index outside 0..GetCount-1.
  virtual T* GetItem(int index) const = 0;

  // Removes the item at `index` (RemoveItem), calls DoChange and sets flModified. Throws
  // EListError for an index outside the items.
  virtual void Delete(int index) {
    RemoveItem(index);
    DoChange();
    this->SetFlags(flModified, true);
  }
  // Inserts `item` at `index` of an unsorted list. Throws EListError for an index outside
  // 0..GetCount, on a sorted list, and for an equal item with dpError; with dpIgnore an equal
  // item is dropped.
  virtual void Insert(T* item, int index) {
    if (index < 0 || index > GetCount()) ListError(SListIndexError, index);
    if (this->HasFlag(flSorted)) ListError(SSortedListError, 0);
    if (Duplicates != dpAccept && Find(item, nullptr)) {
      if (Duplicates == dpIgnore) return;
      ListError(SDuplicateItem, index);
    }
    InsertAt(index, item);
  }
  // Swaps two items of an unsorted list and sets flModified. Throws EListError on a sorted list
  // and for an index outside the items.
  virtual void Exchange(int index1, int index2) {
    if (this->HasFlag(flSorted)) ListError(SSortedListError, 0);
    CheckIndex(index1);
    CheckIndex(index2);
    ExchangeItems(index1, index2);
    this->SetFlags(flModified, true);
  }
  // Deletes every item, from the last to the first, then clears flModified.
  virtual void Clear() {
    while (GetCount() > 0) Delete(GetCount() - 1);
    this->SetFlags(flModified, false);
  }

 protected:
  // Announces flag changes; when flSorted has just been set, the items are put in order, so
  // that a sorted list always is in order.
  void Changed(std::uint32_t bits) override {
    TModifyObject::Changed(bits);
    if ((bits & flSorted) != 0 && this->HasFlag(flSorted)) Sort();
  }
  // Calls OnChange with the list as sender when it is assigned.
  virtual void DoChange() {
    if (OnChange) OnChange(this);
  }
  // Inserts `item` at `index` (InsertItem), calls DoChange and sets flModified.
  virtual void InsertAt(int index, T* item) {
    InsertItem(index, item);
    DoChange();
    this->SetFlags(flModified, true);
  }
  // Storage operations of the subclass: put `item` at `index` (0..GetCount), take out the item
  // at `index` (an index outside the items throws EListError), swap two items.
  virtual void InsertItem(int index, T* item) = 0;
  virtual void RemoveItem(int index) = 0;
  virtual void ExchangeItems(int index1, int index2) = 0;

  // Throws EListError unless 0 <= index < GetCount.
  void CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) ListError(SListIndexError, index);
  }

 private:
  void QuickSort(int low, int high) {
    while (low < high) {
      int i = low;
      int j = high;
      int pivot = low + (high - low) / 2;
      do {
        while (DoCompare(GetItem(i), GetItem(pivot), nullptr) < 0) ++i;
        while (DoCompare(GetItem(j), GetItem(pivot), nullptr) > 0) --j;
        if (i <= j) {
          if (i != j) ExchangeItems(i, j);
          // The pivot item moves with the exchange.
          if (pivot == i) {
            pivot = j;
          } else if (pivot == j) {
            pivot = i;
          }
          ++i;
          --j;
        }
      } while (i <= j);
      // Recurse into the smaller part, loop over the larger one: the depth stays logarithmic.
      if (j - low < high - i) {
        if (low < j) QuickSort(low, j);
        low = i;
      } else {
        if (i < high) QuickSort(i, high);
        high = j;
      }
    }
  }
};

// A list with its storage: a vector of references, created by the first insertion and released
// as soon as a removal leaves the list empty, so an empty list holds no storage.
template <class T>
class TListSortedCustom : public TListCustom<T> {
 public:
  TListSortedCustom() = default;
  // Clears the list. A subclass that owns its items must clear in its own destructor: by the
  // time this one runs, the subclass's Delete is gone.
  ~TListSortedCustom() override { TListSortedCustom::Clear(); }

  // Orders by reference value; `data` is ignored.
  int Compare(const T* item1, const T* item2, const void* data) const override {
    (void)data;
    const std::less<const T*> less;
    if (less(item1, item2)) return -1;
    return less(item2, item1) ? 1 : 0;
  }
  int GetCapacity() const override { return Storage ? static_cast<int>(Storage->capacity()) : 0; }
  void SetCapacity(int capacity) override {
    if (capacity <= 0) return;
    if (!Storage) Storage = std::make_unique<std::vector<T*>>();
    Storage->reserve(static_cast<size_t>(capacity));
  }
  int GetCount() const override { return Storage ? static_cast<int>(Storage->size()) : 0; }
  T* GetItem(int index) const override {
    this->CheckIndex(index);
    return (*Storage)[static_cast<size_t>(index)];
  }

 protected:
  void InsertItem(int index, T* item) override {
    if (index < 0 || index > GetCount()) this->ListError(SListIndexError, index);
    if (!Storage) Storage = std::make_unique<std::vector<T*>>();
    Storage->insert(Storage->begin() + index, item);
  }
  void RemoveItem(int index) override {
    this->CheckIndex(index);
    Storage->erase(Storage->begin() + index);
    if (Storage->empty()) Storage.reset();
  }
  void ExchangeItems(int index1, int index2) override {
    std::swap((*Storage)[static_cast<size_t>(index1)], (*Storage)[static_cast<size_t>(index2)]);
  }

 private:
  // The item references; absent while the list is empty.
  std::unique_ptr<std::vector<T*>> Storage;
};

}  // namespace kestrove
