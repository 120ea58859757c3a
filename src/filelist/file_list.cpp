#include "filelist/file_list.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "support/datetime.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/wildcard.h"

namespace kestrove {
namespace {

using platform::NativeChar;
using platform::NativeString;
using platform::NativeStringView;

// Names in 8-bit text: POSIX names are bytes already and are compared in place; wide names are
// converted.
template <class Char>
auto EightBit(std::basic_string_view<Char> name) {
  if constexpr (std::is_same_v<Char, char>) {
    return name;
  } else {
    return platform::FromNative(name);
  }
}

// A pattern names files of the scanned directory only: one with a separator in it would make
// the enumeration search elsewhere while the items named files of the scanned directory.
bool HasPathSeparator(const NativeString& pattern) {
  return pattern.find_first_of(platform::ToNative("/\\")) != NativeString::npos;
}

// Decides by its name whether the enumeration hands out an entry.
platform::NameFilter PatternFilter(const NativeString& pattern) {
  if constexpr (platform::kWindowsPaths) {
    // The system also matches 8.3 short names and applies DOS rules; only long names that the
    // pattern itself names are wanted.
    return [folded = platform::FoldNameCase(pattern)](NativeStringView name) {
      return WildcardMatch<NativeChar>(platform::FoldNameCase(name), folded);
    };
  } else {
    return [pattern](NativeStringView name) { return WildcardMatch<NativeChar>(name, pattern); };
  }
}

}  // namespace

bool SameFileName(NativeStringView name1, NativeStringView name2) {
  return CompareText(EightBit(name1), EightBit(name2)) == 0;
}

TFileList::TFileList(TLogger& logger)
    : Logger(logger), ReferenceTime(EncodeDateTime(platform::LocalNow())) {
  SetFlags(flSorted, true);
  Duplicates = dpIgnore;
}

TFileList::~TFileList() {
  Clear();
}

int TFileList::Add(TFileListItem item) {
  return TListCustom::Add(&item);
}

int TFileList::GetCount() const {
  return Items_ ? static_cast<int>(Items_->size()) : 0;
}

TFileListItem* TFileList::GetItem(int index) const {
  CheckIndex(index);
  return &(*Items_)[static_cast<size_t>(index)];
}

int TFileList::DoCompare(const TFileListItem* item1, const TFileListItem* item2,
                         const void* data) const {
  return Compare(item1, item2, data);
}

int TFileList::Compare(const TFileListItem* item1, const TFileListItem* item2, const void*) const {
  return CompareFileListItems(*item1, *item2, SortKind);
}

int TFileList::CountOlderThan(int days, TFileTimeKind kind) const {
  if (!Items_) return 0;
  const double limit = days;
  int count = 0;
  for (const TFileListItem& item : *Items_) {
    if (item.Age(kind) > limit) ++count;
  }
  return count;
}

void TFileList::InsertItem(int index, TFileListItem* item) {
  if (index < 0 || index > GetCount()) ListError(SListIndexError, index);
  if (!Items_) Items_ = std::make_unique<Storage>();
  auto at = Items_->insert(Items_->begin() + index, std::move(*item));
  at->List = this;
}

void TFileList::RemoveItem(int index) {
  CheckIndex(index);
  if (index == 0) {
    Items_->pop_front();
  } else if (index == GetCount() - 1) {
    Items_->pop_back();
  } else {
    Items_->erase(Items_->begin() + index);
  }
  if (Items_->empty()) {
    Items_.reset();
    Directories_.clear();
  }
}

void TFileList::ExchangeItems(int index1, int index2) {
  std::swap((*Items_)[static_cast<size_t>(index1)], (*Items_)[static_cast<size_t>(index2)]);
}

void TFileList::ScanDirectory(const NativeString& directory, const NativeString& pattern,
                              TLogger& logger, const std::vector<std::string>& excludeList) {
  auto scanned = std::make_unique<TScannedDirectory>();
  scanned->Path = AddTrailingBackslash<NativeChar>(directory);
  logger.LogFmtLn(3, "scanning directory \"%s\" with pattern \"%s\":", scanned->Path, pattern);

  const auto less = [this](const TFileListItem& a, const TFileListItem& b) {
    return CompareFileListItems(a, b, SortKind) < 0;
  };
  Storage found;
  int total = 0;
  if (!HasPathSeparator(pattern)) {
    NativeString openPath = scanned->Path;
    if constexpr (platform::kWindowsPaths) {
      // The search path, not only the directory, must stay below the path limit.
      const NativeString search = LongPathForm<NativeChar>(scanned->Path + pattern);
      openPath = search.substr(0, search.size() - pattern.size());
    }
    scanned->Handle = platform::DirectoryScan::Open(openPath, pattern, PatternFilter(pattern));
  }
  if (scanned->Handle) {
    std::vector<NativeString> excludes;
    excludes.reserve(excludeList.size());
    for (const std::string& name : excludeList) excludes.push_back(platform::ToNative(name));
    auto isExcluded = [&excludes](const NativeString& name) {
      for (const NativeString& exclude : excludes) {
        if (SameFileName(name, exclude)) return true;
      }
      return false;
    };

    platform::DirEntry entry;
    while (scanned->Handle->Next(&entry)) {
      logger.LogFmtLn(3, "found file object %s", entry.Name);
      if ((entry.Attributes & (platform::kAttrDirectory | platform::kAttrVolumeLabel)) != 0) {
        continue;
      }
      if (isExcluded(entry.Name)) {
        logger.LogFmtLn(3, "file %s matches an entry in exclude list, ignored", entry.Name);
        continue;
      }
      TFileListItem& item = found.emplace_back(scanned.get(), entry);
      item.List = this;
      item.ScanOrder = ScanCount_++;
      ++total;
      // The time stamp costs a conversion; make it only for a line that is written.
      if (logger.Verbose >= 3) {
        logger.LogFmtLn(3, "added file %s with time stamp %f to list", entry.Name,
                        item.LocalTime(ftLastWrite));
      }
      // A file an earlier scan listed already (found again by another pattern) is reported and
      // counted like any other, but not kept twice.
      if (Items_ && std::binary_search(Items_->begin(), Items_->end(), item, less)) {
        found.pop_back();
      }
    }
    // The directory stays open while its files are listed: POSIX deletes relative to it, and
    // Windows holds it so that its path keeps naming it until the deletions are done.
  }
  MergeScan(std::move(found), std::move(scanned));
  logger.LogFmtLn(3, "added total %d file(s) to list", total);
}

void TFileList::MergeScan(Storage found, std::unique_ptr<TScannedDirectory> directory) {
  const auto less = [this](const TFileListItem& a, const TFileListItem& b) {
    return CompareFileListItems(a, b, SortKind) < 0;
  };
  const auto equal = [this](const TFileListItem& a, const TFileListItem& b) {
    return CompareFileListItems(a, b, SortKind) == 0;
  };
  std::sort(found.begin(), found.end(), less);
  // Names are unique within a directory; the rule holds whatever the enumeration returns.
  found.erase(std::unique(found.begin(), found.end(), equal), found.end());
  if (found.empty()) return;  // the directory goes with `directory`: no item refers to it

  const size_t added = found.size();
  Directories_.push_back(std::move(directory));
  if (!Items_) {
    Items_ = std::make_unique<Storage>(std::move(found));
  } else {
    const auto middle = static_cast<Storage::difference_type>(Items_->size());
    while (!found.empty()) {
      Items_->push_back(std::move(found.front()));
      found.pop_front();
    }
    std::inplace_merge(Items_->begin(), Items_->begin() + middle, Items_->end(), less);
  }
  for (size_t i = 0; i < added; ++i) DoChange();
  SetFlags(flModified, true);
}

}  // namespace kestrove
