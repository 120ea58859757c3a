/*
 * Copies each name, with its terminator, into the unused tail of the newest block. When the name
 * does not fit, a fresh block is opened and the old tail is left unused.
 */
#include "filelist/name_store.h"

#include <algorithm>
#include <memory>

namespace kestrove {

const platform::NativeChar* TNameStore::Add(platform::NativeStringView name) {
  const std::size_t units = name.size() + 1;
  if (units > freeUnits_) {
    const std::size_t size = std::max(units, nextBlockUnits_);
    blocks_.push_back(std::make_unique<platform::NativeChar[]>(size));
    // Doubling stops at kLargestBlockUnits.
    nextBlockUnits_ = std::min(nextBlockUnits_ * 2, kLargestBlockUnits);
    free_ = blocks_.back().get();
    freeUnits_ = size;
  }
  platform::NativeChar* copy = free_;
  std::copy(name.begin(), name.end(), copy);
  copy[name.size()] = 0;
  free_ += units;
  freeUnits_ -= units;
  return copy;
}

}  // namespace kestrove
