// The decision of a cleanup run: which of the listed files go, which stay, and why. Pure: it reads
// the list through a small view and the run's settings, and touches neither a disk nor a clock,
// so that every rule is a table of cases.
//
// Walking the list from the oldest entry while more than the keep count of files would remain, a
// file goes when any rule calls for it: the age rule (strictly older than the minimum age, exact
// to the 100 ns tick), the size cap (the files that stay total more than it) or the free-space
// target (the file system would have less free space than it, each removal freeing its file's
// allocated size). The first file no rule calls for stays, and so do all after it. Entries that
// share an identity (hard links, a file renamed while the directory was read) are one file: one
// keep place, decided at its oldest entry by its youngest, and it goes with all its names. A
// failed removal later does not change the decision.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace kestrove {

// What becomes of one entry of the list.
enum TEntryFate : std::uint8_t {
  efGoesForAge,      // removed: older than the minimum age
  efGoesForMaxSize,  // removed: not old enough, but the files that stay are over the size cap
  efGoesForMinFree,  // removed: called by the free-space target alone
  efSkippedAge,      // stays: the walk reached it and no rule calls for it ("skipped (age")
  efSkippedKeep,     // stays: the keep count protects it ("skipped (to keep")
};

// The list as the plan reads it: entries by index, oldest first.
class TPlanSource {
 public:
  virtual ~TPlanSource() = default;
  // Returns the number of entries.
  virtual int Count() const = 0;
  // Returns the last-write time (UTC file time) of the entry at `index`.
  virtual platform::FileTime LastWrite(int index) const = 0;
  // Returns which file the entry at `index` is.
  virtual const platform::FileIdentity& Identity(int index) const = 0;
  // Returns the size in bytes of the entry's file as a listing shows it.
  virtual std::uint64_t Size(int index) const = 0;
  // Returns the bytes that removing the file of the entry at `index`, listed under `namesListed`
  // names, gives back to its file system: its allocated size, or 0 when it has more names than
  // that (names outside the list keep it). Asked only when a free-space target is set, and only
  // for files that go.
  virtual std::uint64_t FreedBytes(int index, int namesListed) const = 0;
};

// The settings the decision depends on.
struct TPlanSettings {
  // The instant ages are measured from (UTC file time).
  platform::FileTime Reference = 0;
  // Minimum age in 100 ns ticks; only files strictly older go. Without AgeRule no file goes
  // for its age.
  std::int64_t AgeTicks = 0;
  bool AgeRule = true;
  // The plan removes at most as many files as are listed minus this number.
  std::int32_t KeepCount = 0;
  // The size cap: while the files that stay total more bytes than this, the oldest goes.
  std::optional<std::uint64_t> MaxSize;
  // The free-space target: while the file system would have fewer free bytes than this, the
  // oldest goes. FreeBytes is what it had before the first removal.
  std::optional<std::uint64_t> MinFree;
  std::uint64_t FreeBytes = 0;
};

// The decision for every entry of a list, and the groups of names of one file.
class TCleanupPlan {
 public:
  // Returns the number of entries planned for.
  int Count() const { return static_cast<int>(fates_.size()); }
  // Returns the number of files listed: entries, a file with several names counted once.
  int Files() const { return files_; }
  // Returns the number of files that go, a file with several names counted once.
  int FilesGoing() const { return filesGoing_; }
  // Returns the number of files that go for the rule `fate` (efGoesForAge, efGoesForMaxSize or
  // efGoesForMinFree): those it adds to what the rules before it in that order take.
  int FilesGoingFor(TEntryFate fate) const { return goingFor_.at(fate); }
  // Returns what becomes of the entry at `index` (0 <= index < Count()).
  TEntryFate Fate(int index) const { return fates_[static_cast<size_t>(index)]; }
  // Returns whether the entry at `index` is removed.
  bool Goes(int index) const { return Fate(index) <= efGoesForMinFree; }
  // Returns the indexes of all entries of the file the entry at `index` is, in list order (the
  // first is the oldest), when that file has more than one; null for a file of one name.
  const std::vector<int>* GroupOf(int index) const;

 private:
  friend TCleanupPlan PlanCleanup(const TPlanSource& source, const TPlanSettings& settings);
  // One byte an entry: a plan of ten million entries costs ten megabytes.
  std::vector<TEntryFate> fates_;
  // The group of each entry that has one, keyed by every entry of it. Rare, so only they are
  // held.
  std::unordered_map<int, std::shared_ptr<const std::vector<int>>> groups_;
  int files_ = 0;
  int filesGoing_ = 0;
  std::array<int, efGoesForMinFree + 1> goingFor_{};
};

// Returns the plan for the list `source` under `settings`. Cannot fail.
TCleanupPlan PlanCleanup(const TPlanSource& source, const TPlanSettings& settings);

}  // namespace kestrove
