// The name store: every name keeps its text and its place however many names follow, across
// block boundaries and with names longer than a block.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "filelist/name_store.h"

namespace kestrove {
namespace {

using platform::NativeChar;
using platform::NativeString;
using platform::NativeStringView;

TEST(NameStoreTest, NamesKeepTheirTextAndPlace) {
  // Lengths around the first block's size and one far past the largest block, among many short
  // names that fill several blocks.
  std::vector<NativeString> names;
  for (const std::size_t length : {0U, 1U, 8191U, 8192U, 8193U, 3000000U})
    names.push_back(NativeString(length, static_cast<NativeChar>('a' + length % 26)));
  for (std::size_t i = 0; i < 300000; ++i)
    names.push_back(NativeString(i % 40, static_cast<NativeChar>('A' + i % 26)));

  TNameStore store;
  std::vector<const NativeChar*> stored;
  for (const NativeString& name : names) stored.push_back(store.Add(name));

  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(NativeStringView(stored[i]), names[i]) << "name " << i;
    if (i > 0) {
      ASSERT_NE(stored[i], stored[i - 1]) << "name " << i;
    }
  }
}

}  // namespace
}  // namespace kestrove
