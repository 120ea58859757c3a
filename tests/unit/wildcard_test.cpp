#include "support/wildcard.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kestrove {
namespace {

TEST(WildcardMatch, Table) {
  struct Case {
    std::string_view name;
    std::string_view pattern;
    bool matches;
  };
  const Case cases[] = {
      {"a.log", "*.log", true},
      {"a.log1", "*.log", false},
      {"page.html", "*.htm", false},
      {".log", "*.log", true},
      {"a.log.bz2", "*.log", false},
      {"a.log.bz2", "*.log.bz2", true},
      {"a.log", "a*", true},
      {"b.log", "a*", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abbc", "a?c", false},
      {"noext", "*.*", true},
      {".", "*.*", true},
      {"..", "*", true},
      {"", "*", true},
      {"", "?", false},
      {"[a].log", "[a].log", true},
      {"a.log", "[a].log", false},
      {"aaa", "*a*a*a*", true},
      {"aa", "*a*a*a*", false},
      {"mississippi", "m*iss*ppi", true},
      {"A.LOG", "*.log", false},
      {"x", "", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST(WildcardMatch, WideNames) {
  EXPECT_TRUE(WildcardMatch<wchar_t>(L"\u00e4rger.log", L"?rger.*"));
  EXPECT_FALSE(WildcardMatch<wchar_t>(L"a.log1", L"*.log"));
}

}  // namespace
}  // namespace kestrove
