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

// "?" is one character: one UTF-8 sequence in 8-bit names, where a byte outside well-formed
// UTF-8 counts alone, so that "??.log" never takes a one-letter name for two.
TEST(WildcardMatch, QuestionMarkIsOneUtf8Character) {
  struct Case {
    std::string_view name;
    std::string_view pattern;
    bool matches;
  };
  const Case cases[] = {
      {"\xc3\xa4.log", "?.log", true},  // a-umlaut: two bytes
      {"\xc3\xa4.log", "??.log", false},
      {"\xe6\x97\xa5\xe6\x9c\xac.log", "??.log", true},  // two CJK characters: six bytes
      {"\xe6\x97\xa5\xe6\x9c\xac.log", "?.log", false},
      {"\xf0\x9f\x98\x80.log", "?.log", true},  // an emoji: four bytes
      {"\xf0\x9f\x98\x80.log", "????.log", false},
      {"\xff\xfe.log", "??.log", true},  // not UTF-8: each byte is a character
      {"\xc3.log", "?.log", true},       // a cut sequence: the lead byte alone
      {"\xc3\xa4\xc3\xa4x", "*?x", true},
      {"\xc3\xa4x", "*??x", false},  // the star never splits a character
      {"x\xc3\xa4", "*?", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST(WildcardMatch, WideNames) {
  EXPECT_TRUE(WildcardMatch<wchar_t>(L"\u00e4rger.log", L"?rger.*"));
  EXPECT_FALSE(WildcardMatch<wchar_t>(L"a.log1", L"*.log"));
  // A surrogate pair is one character, whatever size wchar_t has.
  const char16_t pair[] = {0xd83d, 0xde00, '.', 'l', 'o', 'g', 0};
  EXPECT_TRUE(WildcardMatch<char16_t>(pair, u"?.log"));
  EXPECT_FALSE(WildcardMatch<char16_t>(pair, u"??.log"));
  const char16_t lone[] = {0xd83d, '.', 'l', 'o', 'g', 0};
  EXPECT_TRUE(WildcardMatch<char16_t>(lone, u"?.log"));
}

}  // namespace
}  // namespace kestrove
