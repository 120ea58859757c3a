// The wildcard matcher that decides which file names a pattern names, on both builds.
//
// A pattern is one file name: "*" matches any run of characters (dots and the empty run
// included), "?" exactly one character, and every other character itself; there is no escape and
// "[" is not special. The pattern "*.*" matches every name. A character is one UTF-8 encoded code
// point in 8-bit names (a byte that is not part of well-formed UTF-8 counts as a character of its
// own), and one code point in UTF-16 names (a surrogate pair is one character). The match is
// exact; a caller that ignores case folds both sides first (platform::FoldNameCase). Where bytes
// outside UTF-8 make the characters of a name overlap, the matcher may find less than a full search
// would, never more: such a name is kept rather than deleted. The DOS rules
// of the Windows enumeration ("?" matching nothing before a dot, "*." for names without a dot)
// are not supported.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/text.h"

namespace kestrove {

// Returns the number of code units the character at `i` (< name.size()) of `name` takes.
template <class Char>
size_t CharacterLength(std::basic_string_view<Char> name, size_t i) {
  if constexpr (sizeof(Char) == 1) {
    std::uint32_t code = 0;
    const size_t length = DecodeUtf8(
        std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), i, &code);
    return length == 0 ? 1 : length;
  } else if constexpr (sizeof(Char) == 2) {
    const auto unit = static_cast<std::uint32_t>(name[i]);
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < name.size()) {
      const auto next = static_cast<std::uint32_t>(name[i + 1]);
      if (next >= 0xdc00 && next <= 0xdfff) return 2;
    }
    return 1;
  } else {
    return 1;
  }
}

// Returns whether `name` matches `pattern`. Runs in O(|name| * |pattern|) at worst and never
// fails.
template <class Char>
bool WildcardMatch(std::basic_string_view<Char> name, std::basic_string_view<Char> pattern) {
  constexpr Char kStar = static_cast<Char>('*');
  constexpr Char kQuestion = static_cast<Char>('?');
  if (pattern.size() == 3 && pattern[0] == kStar && pattern[1] == static_cast<Char>('.') &&
      pattern[2] == kStar) {
    return true;
  }
  size_t n = 0;
  size_t p = 0;
  size_t starPattern = std::basic_string_view<Char>::npos;
  size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == kStar) {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == kQuestion) {
      ++p;
      n += CharacterLength(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starPattern != std::basic_string_view<Char>::npos) {
      // Let the last star take one more character and try again from there.
      p = starPattern + 1;
      starName += CharacterLength(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == kStar) ++p;
  return p == pattern.size();
}

}  // namespace kestrove
