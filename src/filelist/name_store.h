// Storage for the names of one scan's entries: each name is copied, terminated, into large
// blocks that live as long as the store. A list of millions of files then costs no allocation
// per name, and freeing it costs one release per block however the list was sorted.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace kestrove {

class TNameStore {
 public:
  TNameStore() = default;
  TNameStore(const TNameStore&) = delete;
  TNameStore& operator=(const TNameStore&) = delete;

  // Returns a terminated copy of `name`, valid as long as the store lives; the characters never
  // move. Throws std::bad_alloc when the system gives no memory.
  const platform::NativeChar* Add(platform::NativeStringView name);

 private:
  // Blocks grow from the first size, doubling, to the largest; a longer name gets a block of
  // its own size. A small run takes one small block, a large one mostly the largest.
  static constexpr std::size_t kFirstBlockUnits = std::size_t{8} << 10;
  static constexpr std::size_t kLargestBlockUnits = std::size_t{1} << 20;

  std::vector<std::unique_ptr<platform::NativeChar[]>> blocks_;
  std::size_t nextBlockUnits_ = kFirstBlockUnits;
  platform::NativeChar* free_ = nullptr;  // the unused tail of the newest block
  std::size_t freeUnits_ = 0;
};

}  // namespace kestrove
