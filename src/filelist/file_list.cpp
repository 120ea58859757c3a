#include "filelist/file_list.h"

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <unordered_set>
#include <utility>

#include "filelist/name_store.h"
#include "support/datetime.h"
#include "support/paths.h"
#include "support/wildcard.h"

namespace kestrove {
namespace {

using platform::NativeChar;
using platform::NativeString;
using platform::NativeStringView;

// The key under which exclude names and found names compare (see SameFileName), written into
// *key (reused, so that the per-entry lookup allocates nothing once it has grown).
void ExcludeKey(NativeStringView name, NativeString* key) {
  platform::FoldExcludeName(name, key);
}

// A pattern names files of the scanned directory only: one with a separator in it would reach
// into another directory while the items named files of the scanned one. Such a pattern matches
// nothing.
bool HasPathSeparator(const NativeString& pattern) {
  return pattern.find_first_of(platform::ToNative("/\\")) != NativeString::npos;
}

// Where one matching entry's lines come from: an item of the scan (index >= 0) or, for entries
// that are not listed, -1 - the index of its SkippedEntry.
using EntryRef = std::int32_t;

// A matching entry that is reported but not listed.
struct SkippedEntry {
  NativeString Name;
  bool Excluded = false;  // excluded by name, not left out by the platform
};

}  // namespace

bool SameFileName(NativeStringView name1, NativeStringView name2) {
  NativeString key1;
  NativeString key2;
  ExcludeKey(name1, &key1);
  ExcludeKey(name2, &key2);
  return key1 == key2;
}

TFileList::TFileList(TLogger& logger, const TClock* clock, TDiskInterface* disk)
    : Logger(logger),
      Reference(clock ? clock->Now() : platform::ReadClock()),
      ReferenceTime(
          EncodeDateTime(platform::FileTimeToCalendar(Reference.Utc, Reference.UtcOffset))),
      disk_(disk) {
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
  return items_ ? static_cast<int>(items_->size()) : 0;
}

TFileListItem* TFileList::GetItem(int index) const {
  CheckIndex(index);
  return &(*items_)[static_cast<size_t>(index)];
}

int TFileList::DoCompare(const TFileListItem* item1, const TFileListItem* item2,
                         const void* data) const {
  return Compare(item1, item2, data);
}

int TFileList::Compare(const TFileListItem* item1, const TFileListItem* item2, const void*) const {
  return CompareFileListItems(*item1, *item2, SortKind);
}

int TFileList::CountOlderThan(int days, TFileTimeKind kind) const {
  if (!items_) return 0;
  int count = 0;
  for (const TFileListItem& item : *items_) {
    if (item.OlderThan(days, kind)) ++count;
  }
  return count;
}

void TFileList::InsertItem(int index, TFileListItem* item) {
  if (index < 0 || index > GetCount()) ListError(SListIndexError, index);
  if (!items_) items_ = std::make_unique<Storage>();
  auto at = items_->insert(items_->begin() + index, std::move(*item));
  at->List = this;
}

void TFileList::RemoveItem(int index) {
  CheckIndex(index);
  if (index == 0) {
    items_->pop_front();
  } else if (index == GetCount() - 1) {
    items_->pop_back();
  } else {
    items_->erase(items_->begin() + index);
  }
  if (items_->empty()) items_.reset();
}

void TFileList::ExchangeItems(int index1, int index2) {
  std::swap((*items_)[static_cast<size_t>(index1)], (*items_)[static_cast<size_t>(index2)]);
}

int TFileList::ScanDirectory(const NativeString& directory,
                             const std::vector<NativeString>& patterns, TLogger& logger,
                             const std::vector<std::string>& excludeList,
                             const std::function<void(size_t)>& beforePattern, TTreeScan* tree) {
  auto scanned = std::make_shared<TScannedDirectory>();
  scanned->Path = AddTrailingBackslash<NativeChar>(directory);
  const bool logEntries = logger.Verbose >= 3;

  // The patterns as the matcher takes them, folded once; a pattern with a separator stays out.
  std::vector<NativeString> folded(patterns.size());
  std::vector<size_t> usable;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (HasPathSeparator(patterns[i])) continue;
    NativeString buffer;
    folded[i] = platform::FoldNameCase(patterns[i], &buffer);
    usable.push_back(i);
  }
  // One hash set of folded names, built once: an entry costs one lookup however many names
  // are excluded. The keys' characters lie in one store and the set's nodes in one growing
  // buffer, so that a hundred thousand names cost no allocation each.
  TNameStore excludeKeys;
  std::pmr::monotonic_buffer_resource excludeNodes;
  std::pmr::unordered_set<NativeStringView> excludes(&excludeNodes);
  excludes.reserve(excludeList.size());
  NativeString excludeKey;
  for (const std::string& name : excludeList) {
    ExcludeKey(platform::ToNative(name), &excludeKey);
    excludes.insert(NativeStringView(excludeKeys.Add(excludeKey), excludeKey.size()));
  }
  auto isExcluded = [&excludes, &excludeKey](const NativeString& name) {
    if (excludes.empty()) return false;
    ExcludeKey(name, &excludeKey);
    return excludes.count(excludeKey) != 0;
  };

  // One enumeration for all patterns. The patterns an entry matches are noted for the lines,
  // which are written pattern by pattern once the enumeration is done; without those lines the
  // first match is enough.
  Storage found;
  std::vector<SkippedEntry> skipped;
  std::vector<std::vector<EntryRef>> matchesOf(patterns.size());
  std::vector<size_t> matched;
  int error = 0;
  if (tree) {
    scanned->Parent = tree->Parent;
    scanned->Name = tree->Entry.Name;
    scanned->Identity = tree->Entry.Identity;
  }
  if (tree && tree->Opened) {
    scanned->Handle = std::move(tree->Opened);
  } else if (!usable.empty() || tree) {
    TRealDiskInterface realDisk;
    TDiskInterface& disk = disk_ ? *disk_ : realDisk;
    scanned->Handle = disk.OpenDirectory(scanned->Path, &error);
  }
  if (scanned->Handle) {
    NativeString nameBuffer;
    // Notes in `matched` the patterns `name` matches: all of them, or only the first.
    const auto match = [&](NativeStringView name, bool all) {
      matched.clear();
      const NativeStringView key = platform::FoldNameCase(name, &nameBuffer);
      for (size_t i : usable) {
        if (WildcardMatch<NativeChar>(key, folded[i])) {
          matched.push_back(i);
          if (!all) break;
        }
      }
      return !matched.empty();
    };
    // The scan may read names ahead of the entry it returns, so the patterns of the lines are
    // matched again for the entry that comes back.
    // A tree walk needs every subdirectory, whatever its name: every entry is read.
    const platform::NameFilter wanted = [&](NativeStringView name) {
      return tree != nullptr || match(name, false);
    };
    platform::DirEntry entry;
    while (scanned->Handle->Next(wanted, &entry)) {
      if (tree) {
        if (entry.Name != platform::ToNative(".") && entry.Name != platform::ToNative(".."))
          ++tree->EntryCount;
        if (entry.Directory) tree->Subdirectories.push_back({entry.Name, entry.Identity});
        if (!match(entry.Name, logEntries)) continue;
      } else if (logEntries) {
        match(entry.Name, true);
      }
      EntryRef ref;
      // The run's own files are left out like entries the platform does not list.
      if (!leftOut_.empty() &&
          std::find(leftOut_.begin(), leftOut_.end(), entry.Identity) != leftOut_.end()) {
        entry.Listable = false;
      }
      if (entry.Listable && !isExcluded(entry.Name)) {
        TFileListItem& item = found.emplace_back(scanned, entry);
        item.List = this;
        item.ScanOrder = scanCount_++;
        ref = static_cast<EntryRef>(found.size() - 1);
      } else if (logEntries) {
        const bool excluded = entry.Listable;  // listable, so left out by its name
        skipped.push_back({entry.Name, excluded});
        ref = -static_cast<EntryRef>(skipped.size());
      } else {
        continue;
      }
      if (logEntries) {
        for (size_t i : matched) matchesOf[i].push_back(ref);
      }
    }
    error = scanned->Handle->ReadError();
  }
  if (error != 0) {
    // The directory as the run's other lines name it: as given.
    logger.LogFmtLn(0, "reading directory %s - failed with error %d", directory, error);
  }

  for (size_t i = 0; i < patterns.size(); ++i) {
    if (beforePattern) beforePattern(i);
    logger.LogFmtLn(3, "scanning directory \"%s\" with pattern \"%s\":", scanned->Path,
                    patterns[i]);
    int total = 0;
    for (EntryRef ref : matchesOf[i]) {
      if (ref < 0) {
        const SkippedEntry& entry = skipped[static_cast<size_t>(-1 - ref)];
        logger.LogFmtLn(3, "found file object %s", DiskName{entry.Name});
        if (entry.Excluded) {
          logger.LogFmtLn(3, "file %s matches an entry in exclude list, ignored",
                          DiskName{entry.Name});
        }
        continue;
      }
      const TFileListItem& item = found[static_cast<size_t>(ref)];
      logger.LogFmtLn(3, "found file object %s", DiskName{item.FileName()});
      logger.LogFmtLn(3, "added file %s with time stamp %f to list", DiskName{item.FileName()},
                      item.LocalTime(ftLastWrite));
      ++total;
    }
    logger.LogFmtLn(3, "added total %d file(s) to list", total);
  }
  MergeScan(std::move(found));
  if (tree) {
    tree->Directory = scanned;
    tree->Complete = scanned->Handle && error == 0;
  }
  return error;
}

void TFileList::MergeScan(Storage found) {
  const auto less = [this](const TFileListItem& a, const TFileListItem& b) {
    return CompareFileListItems(a, b, SortKind) < 0;
  };
  const auto equal = [this](const TFileListItem& a, const TFileListItem& b) {
    return CompareFileListItems(a, b, SortKind) == 0;
  };
  std::sort(found.begin(), found.end(), less);
  // Names are unique within a directory; the rule holds whatever the enumeration returns.
  found.erase(std::unique(found.begin(), found.end(), equal), found.end());
  if (found.empty()) return;

  // A file an earlier scan of the same directory listed already is not kept twice.
  if (items_) {
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const TFileListItem& item) {
                                 return std::binary_search(items_->begin(), items_->end(), item,
                                                           less);
                               }),
                found.end());
    if (found.empty()) return;
  }
  const size_t added = found.size();
  if (!items_) {
    items_ = std::make_unique<Storage>(std::move(found));
  } else {
    const auto middle = static_cast<Storage::difference_type>(items_->size());
    while (!found.empty()) {
      items_->push_back(std::move(found.front()));
      found.pop_front();
    }
    std::inplace_merge(items_->begin(), items_->begin() + middle, items_->end(), less);
  }
  for (size_t i = 0; i < added; ++i) DoChange();
  SetFlags(flModified, true);
}

}  // namespace kestrove
