/*
 * Implements the bit helpers and the announcing of flag changes. SetFlags takes the mask apart
 * with LowestBit and skips bits that already have the wanted value. Outside BeginUpdate/EndUpdate
 * it passes each changed bit to Changed, which calls Modified and then the listeners in the order
 * they were added.
 */
#include "filelist/flag_objects.h"

#include <utility>

namespace kestrove {

int BitNumber(std::uint32_t word) {
  if (word == 0) return 0;
  int number = 1;
  while ((word & 1u) == 0) {
    word >>= 1;
    ++number;
  }
  return number;
}

std::uint32_t LowestBit(std::uint32_t* bits, std::uint32_t* bit) {
  if (*bits == 0) return 0;
  // ~x + 1 is the two's-complement negation, and x & -x keeps only the lowest set bit: 12 (binary
  // 1100) gives 4.
  const std::uint32_t lowest = *bits & (~*bits + 1u);
  *bits &= ~lowest;
  *bit = lowest;
  return lowest;
}

bool SetBits(std::uint32_t* word, std::uint32_t mask, bool value) {
  const std::uint32_t changed = value ? (*word | mask) : (*word & ~mask);
  if (changed == *word) return false;
  *word = changed;
  return true;
}

void TNotifyEventList::Add(TNotifyEvent event, std::uint32_t mask) {
  entries_.push_back(TEntry{std::move(event), mask});
}

void TNotifyEventList::Notify(TFlagObjectCustum* sender, std::uint32_t bits) const {
  // By index: a listener may register another one while it is called.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if ((entries_[i].Mask & bits) != 0 && entries_[i].Event) {
      // Copied before the call, because a listener that registers another one can reallocate
      // entries_ while its own function is running.
      const TNotifyEvent event = entries_[i].Event;
      event(sender);
    }
  }
}

void TFlagObjectCustum::SetFlags(std::uint32_t mask, bool value) {
  std::uint32_t bit = 0;
  while (LowestBit(&mask, &bit) != 0) {
    if (HasFlag(bit) == value) continue;
    SetBits(&flags_, bit, value);
    if (updateCount_ == 0) Changed(bit);
  }
}

void TFlagObjectCustum::Changed(std::uint32_t bits) {
  if ((bits & flModified) != 0) Modified();
  NotifyEvents.Notify(this, bits);
}

}  // namespace kestrove
