#include "tool/cleanup_plan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <numeric>
#include <utility>

#include "filelist/file_list_item.h"

namespace kestrove {
namespace {

// Sorts keys by their upper 32 bits, keeping keys with equal upper bits in the order given: four
// stable passes of one byte each. Keys made in index order thus end in full order. Linear, and
// every pass reads and writes in sequence, where a comparison sort of ten million keys costs
// several times as much.
void SortByHash(std::vector<std::uint64_t>* keys) {
  std::vector<std::uint64_t> sorted(keys->size());
  for (int shift = 32; shift < 64; shift += 8) {
    std::array<size_t, 257> start{};
    for (const std::uint64_t key : *keys) ++start[((key >> shift) & 0xff) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (const std::uint64_t key : *keys) sorted[start[(key >> shift) & 0xff]++] = key;
    keys->swap(sorted);
  }
}

using Groups = std::unordered_map<int, std::shared_ptr<const std::vector<int>>>;

// Finds the entries of `source` that share an identity with another entry. Returns the groups,
// keyed by each of their entries, and sets *files to the number of files (entries, each group
// counted once).
Groups FindSharedIdentities(const TPlanSource& source, int* files) {
  const int count = source.Count();
  // One 64-bit key per entry, a 32-bit hash of its identity above its index, sorted: equal
  // identities then lie together, in list order, for 8 bytes an entry.
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const platform::FileIdentity& id = source.Identity(i);
    const std::uint64_t hash = (id.Index * 0x9e3779b97f4a7c15ULL ^ id.Volume) >> 32;
    keys.push_back(hash << 32 | static_cast<std::uint32_t>(i));
  }
  SortByHash(&keys);
  const auto hashOf = [&keys](size_t k) { return keys[k] >> 32; };
  const auto indexOf = [&keys](size_t k) { return static_cast<int>(keys[k] & 0xffffffffU); };
  Groups groups;
  *files = count;
  for (size_t start = 0; start < keys.size();) {
    size_t stop = start + 1;
    while (stop < keys.size() && hashOf(stop) == hashOf(start)) ++stop;
    // A hash of one entry makes no group; the entry itself is not looked at, since the list's
    // entries lie in hash order here, scattered across memory.
    if (stop - start < 2) {
      start = stop;
      continue;
    }
    // Entries with one hash: split them by their real identities.
    for (size_t i = start; i < stop; ++i) {
      const int index = indexOf(i);
      if (groups.count(index) != 0) continue;
      const platform::FileIdentity& id = source.Identity(index);
      std::vector<int> members{index};
      for (size_t j = i + 1; j < stop; ++j) {
        if (source.Identity(indexOf(j)) == id) members.push_back(indexOf(j));
      }
      if (members.size() < 2) continue;
      *files -= static_cast<int>(members.size()) - 1;
      auto group = std::make_shared<const std::vector<int>>(std::move(members));
      for (const int member : *group) groups[member] = group;
    }
    start = stop;
  }
  return groups;
}

}  // namespace

const std::vector<int>* TCleanupPlan::GroupOf(int index) const {
  if (groups_.empty()) return nullptr;
  const auto found = groups_.find(index);
  return found == groups_.end() ? nullptr : found->second.get();
}

namespace {

// The rules of a plan and what the walk has taken so far: the bytes of the files that stay and
// the bytes the removals give back.
class TRules {
 public:
  TRules(const TPlanSource& source, const TPlanSettings& settings, std::uint64_t listedBytes)
      : source_(source), settings_(settings), staying_(listedBytes) {}

  // Returns the first rule, in the order age, size cap, free space, that calls for the file whose
  // youngest entry is `last`, or efSkippedAge when none does.
  TEntryFate Decide(int last) const {
    const platform::FileTime reference = settings_.Reference;
    if (settings_.AgeRule &&
        FileTimeOlderThanTicks(reference, source_.LastWrite(last), settings_.AgeTicks)) {
      return efGoesForAge;
    }
    if (settings_.MaxSize && staying_ > *settings_.MaxSize) return efGoesForMaxSize;
    if (settings_.MinFree && Free() < *settings_.MinFree) return efGoesForMinFree;
    return efSkippedAge;
  }

  // Takes the file whose oldest entry is `first`, listed under `names` names, off what stays.
  void Remove(int first, int names) {
    staying_ -= std::min(staying_, source_.Size(first));
    if (settings_.MinFree) {
      const std::uint64_t bytes = source_.FreedBytes(first, names);
      freed_ = freed_ > UINT64_MAX - bytes ? UINT64_MAX : freed_ + bytes;
    }
  }

 private:
  std::uint64_t Free() const {
    const std::uint64_t before = settings_.FreeBytes;
    return before > UINT64_MAX - freed_ ? UINT64_MAX : before + freed_;
  }

  const TPlanSource& source_;
  const TPlanSettings& settings_;
  std::uint64_t staying_;
  std::uint64_t freed_ = 0;
};

}  // namespace

TCleanupPlan PlanCleanup(const TPlanSource& source, const TPlanSettings& settings) {
  TCleanupPlan plan;
  const int count = source.Count();
  plan.groups_ = FindSharedIdentities(source, &plan.files_);
  // Whatever the walk does not reach is protected by the keep count.
  plan.fates_.assign(static_cast<size_t>(count), efSkippedKeep);
  // The bytes of the files listed, a file with several names once; only the size cap needs them.
  std::uint64_t listedBytes = 0;
  if (settings.MaxSize) {
    for (int i = 0; i < count; ++i) {
      const std::vector<int>* group = plan.GroupOf(i);
      if (group && group->front() != i) continue;
      const std::uint64_t size = source.Size(i);
      listedBytes = listedBytes > UINT64_MAX - size ? UINT64_MAX : listedBytes + size;
    }
  }
  TRules rules(source, settings, listedBytes);
  int reached = 0;
  for (int remaining = plan.files_; reached < count && remaining > settings.KeepCount; ++reached) {
    const std::vector<int>* group = plan.GroupOf(reached);
    auto& fate = plan.fates_[static_cast<size_t>(reached)];
    if (!group) {
      fate = rules.Decide(reached);
    } else if (group->front() == reached) {
      // Decided at the file's oldest entry, the age by its youngest; its names share the
      // decision, also those the walk never reaches.
      const TEntryFate decided = rules.Decide(group->back());
      for (const int member : *group) {
        auto& memberFate = plan.fates_[static_cast<size_t>(member)];
        if (decided <= efGoesForMinFree || member == reached) memberFate = decided;
      }
    } else if (fate > efGoesForMinFree) {
      // A later name of a file that stays: the walk reached it, so its line is an age line.
      fate = efSkippedAge;
    }
    if (fate <= efGoesForMinFree && (!group || group->front() == reached)) {
      rules.Remove(reached, group ? static_cast<int>(group->size()) : 1);
      --remaining;
      ++plan.filesGoing_;
      ++plan.goingFor_.at(fate);
    }
  }
  return plan;
}

}  // namespace kestrove
