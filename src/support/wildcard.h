// The wildcard matcher that decides which file names a pattern names, on both builds.
//
// A pattern is one file name: "*" matches any run of characters (dots and the empty run
// included), "?" exactly one character, and every other character itself; there is no escape and
// "[" is not special. The pattern "*.*" matches every name. The match is exact; a caller that
// ignores case folds both sides first (platform::FoldNameCase). The DOS rules of the Windows
// enumeration ("?" matching nothing before a dot, "*." for names without a dot) are not supported.
#pragma once

#include <string_view>

namespace kestrove {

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
    } else if (p < pattern.size() && (pattern[p] == kQuestion || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::basic_string_view<Char>::npos) {
      // Let the last star take one more character and try again from there.
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == kStar) ++p;
  return p == pattern.size();
}

}  // namespace kestrove
