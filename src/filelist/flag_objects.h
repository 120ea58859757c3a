// Objects with a 32-bit flag word whose changes are announced bit by bit, and the bit helpers
// they are built on.
//
// `SetFlags` changes bits one at a time and announces every bit that really changed, after it has
// its new value, to the overridable `Changed` and through it to the registered listeners. While
// `UpdateCount` is not 0 bits change silently.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrove {

// Bits of the flag word used by the lists.
// Set by every insertion and deletion, cleared by Clear.
inline constexpr std::uint32_t flModified = 1;
// The list keeps its items in ascending comparison order.
inline constexpr std::uint32_t flSorted = 2;

// Returns the one-based number of the lowest set bit of `word` (1 for the bit value 1, 2 for 2,
// 3 for 4, ...), or 0 when `word` is 0.
int BitNumber(std::uint32_t word);

// When *bits is 0, returns 0 and leaves *bit alone. Otherwise removes the lowest set bit from
// *bits, stores its value (such as 4) in *bit and returns it.
std::uint32_t LowestBit(std::uint32_t* bits, std::uint32_t* bit);

// Computes *word with the bits of `mask` set (`value` true) or cleared (`value` false). Returns
// true and stores the new word when it differs from the old one; otherwise returns false and
// leaves *word alone.
bool SetBits(std::uint32_t* word, std::uint32_t mask, bool value);

class TFlagObjectCustum;

// An event without arguments; `sender` is the object that raises it.
using TNotifyEvent = std::function<void(TFlagObjectCustum* sender)>;

// The listeners of one flag object: each entry is an event and the mask of the bits it wants to
// hear about.
class TNotifyEventList {
 public:
  struct TEntry {
    TNotifyEvent Event;
    std::uint32_t Mask = 0;
  };

  // Registers `event` for the changes of the bits in `mask`.
  void Add(TNotifyEvent event, std::uint32_t mask);
  // Returns the number of registered listeners.
  int GetCount() const { return static_cast<int>(entries_.size()); }
  // Calls, from the first entry on, every event whose mask shares a bit with `bits`.
  void Notify(TFlagObjectCustum* sender, std::uint32_t bits) const;

 private:
  std::vector<TEntry> entries_;
};

class TFlagObjectCustum {
 public:
  TFlagObjectCustum() = default;
  virtual ~TFlagObjectCustum() = default;
  TFlagObjectCustum(const TFlagObjectCustum&) = delete;
  TFlagObjectCustum& operator=(const TFlagObjectCustum&) = delete;

  // Returns the flag word.
  std::uint32_t Flags() const { return flags_; }
  // Returns whether any bit of `mask` is set.
  bool HasFlag(std::uint32_t mask) const { return (flags_ & mask) != 0; }
  // Sets (`value` true) or clears the bits of `mask`, lowest first; each bit that really changes
  // is announced through Changed once, after it has its new value, unless UpdateCount is not 0.
  virtual void SetFlags(std::uint32_t mask, bool value);

  // While the update count is not 0, SetFlags changes bits without announcing them.
  std::int32_t UpdateCount() const { return updateCount_; }
  void BeginUpdate() { ++updateCount_; }
  // Lowers the update count again; the changes made meanwhile stay unannounced.
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }

  // The listeners told about flag changes.
  TNotifyEventList NotifyEvents;

 protected:
  // Announces the changed `bits`: calls Modified when flModified is among them, then the
  // listeners whose masks share a bit with them.
  virtual void Changed(std::uint32_t bits);
  // Called when flModified changed; does nothing here.
  virtual void Modified() {}

 private:
  std::int32_t updateCount_ = 0;
  std::uint32_t flags_ = 0;
};

// The base of the lists; it adds nothing to the flag object.
class TModifyObject : public TFlagObjectCustum {};

}  // namespace kestrove
