#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestrove {
namespace {

// Marks a position or value that a failed call must leave alone.
constexpr size_t kUntouched = 99;
constexpr std::int32_t kUntouchedValue = 99;

// Joins lines with the platform's line end, as the word wrap writes them.
std::string Join(std::initializer_list<std::string_view> lines) {
  std::string result;
  bool first = true;
  for (const std::string_view line : lines) {
    if (!first) result.append(platform::kLineEnd);
    result.append(line);
    first = false;
  }
  return result;
}

TEST(CharTests, Table) {
  struct Case {
    char c;
    bool digit;
    bool space;
    bool wrap;
  };
  const Case cases[] = {
      {' ', false, true, true},      {'\t', false, true, false},    {'\n', false, true, false},
      {'\v', false, true, false},    {'\f', false, true, false},    {'\r', false, true, false},
      {'\x08', false, false, false}, {'\x0E', false, false, false}, {'\0', false, false, false},
      {'\xA0', false, false, false}, {'0', true, false, false},     {'9', true, false, false},
      {'/', false, false, false},    {':', false, false, false},    {'-', false, false, true},
      {',', false, false, true},     {'.', false, false, false},    {'_', false, false, false},
  };
  for (const Case& c : cases) {
    const int code = static_cast<unsigned char>(c.c);
    EXPECT_EQ(IsDigit(c.c), c.digit) << code;
    EXPECT_EQ(IsSpace(c.c), c.space) << code;
    EXPECT_EQ(IsWrapChar(c.c), c.wrap) << code;
  }
}

TEST(CaseConversion, CharPairsAndBoundaries) {
  struct Case {
    unsigned char upper;
    unsigned char lower;
  };
  // Case pairs, including both ends of each range and the letters around the two signs.
  const Case pairs[] = {{'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xD6, 0xF6}, {0xD8, 0xF8},
                        {0xDE, 0xFE}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x9F, 0xFF}};
  for (const Case& c : pairs) {
    const char upper = static_cast<char>(c.upper);
    const char lower = static_cast<char>(c.lower);
    EXPECT_EQ(LowerCaseChar(upper), lower) << int{c.upper};
    EXPECT_EQ(UpperCaseChar(lower), upper) << int{c.lower};
    EXPECT_EQ(LowerCaseChar(lower), lower) << int{c.lower};
    EXPECT_EQ(UpperCaseChar(upper), upper) << int{c.upper};
  }
  // Codes in no pair: neighbours of the ASCII letters, the multiplication and division signs,
  // Z caron, sharp s and the codes just outside the Latin-1 letter block.
  const unsigned char unpaired[] = {'@',  '[',  '`',  '{',  '1',  0xD7, 0xF7,
                                    0x8E, 0x9E, 0xDF, 0xBF, 0xA0, 0x00, 0x9B};
  for (const unsigned char code : unpaired) {
    const char c = static_cast<char>(code);
    EXPECT_EQ(LowerCaseChar(c), c) << int{code};
    EXPECT_EQ(UpperCaseChar(c), c) << int{code};
  }
}

TEST(CaseConversion, Strings) {
  // LowerCaseStr touches ASCII letters only; UpperCaseStr uses the whole case table.
  EXPECT_EQ(LowerCaseStr("TRUE \xC4\xDE-1"), "true \xC4\xDE-1");
  EXPECT_EQ(UpperCaseStr("true \xE4\xFF\xDF-1"), "TRUE \xC4\x9F\xDF-1");
  EXPECT_EQ(LowerCaseStr(""), "");

  const std::string withNul("a\0b", 3);
  const TCharMap star = [](char) { return '*'; };
  EXPECT_EQ(MapChars(withNul, star), "***");
  EXPECT_EQ(MapChars(withNul, nullptr), withNul);
}

TEST(Trim, ByIsSpace) {
  struct Case {
    std::string_view text;
    std::string_view left;
    std::string_view right;
    std::string_view both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\r\n ", "", "", ""},
      {" \t a b \r\n", "a b \r\n", " \t a b", "a b"},
      {"ab", "ab", "ab", "ab"},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimLeftBy(c.text, IsSpace), c.left) << c.text;
    EXPECT_EQ(TrimRightBy(c.text, IsSpace), c.right) << c.text;
    EXPECT_EQ(TrimBy(c.text, IsSpace), c.both) << c.text;
  }
  EXPECT_EQ(TrimBy("12ab34", IsDigit), "ab");
  EXPECT_EQ(TrimBy(" a ", nullptr), " a ");
}

TEST(CharSearch, FindCharFamily) {
  struct Case {
    char c;
    std::string_view s;
    size_t start;
    bool ignoreCase;
    size_t pos;  // 0: not found
  };
  const Case cases[] = {
      {'\\', "C:\\dir\\x", 1, false, 3}, {'\\', "C:\\dir\\x", 3, false, 3},
      {'\\', "C:\\dir\\x", 4, false, 7}, {'\\', "C:\\dir\\x", 8, false, 0},
      {'x', "C:\\dir\\x", 8, false, 8},  {'x', "C:\\dir\\x", 9, false, 0},
      {'x', "C:\\dir\\x", 0, false, 0},  {'a', "", 1, false, 0},
      {'A', "bab", 1, false, 0},         {'A', "bab", 1, true, 2},
      {'a', "bAa", 1, true, 2},          {'\xE4', "x\xC4", 1, true, 2},
      {'\xE4', "x\xC4", 1, false, 0},    {'\0', std::string_view("a\0b", 3), 1, false, 2},
  };
  for (const Case& c : cases) {
    size_t pos = kUntouched;
    EXPECT_EQ(FindCharFrom(c.c, c.s, c.start, &pos, c.ignoreCase), c.pos != 0)
        << c.s << " from " << c.start;
    EXPECT_EQ(pos, c.pos != 0 ? c.pos : kUntouched) << c.s << " from " << c.start;
    if (c.start != 1) continue;
    pos = kUntouched;
    EXPECT_EQ(FindChar(c.c, c.s, &pos, c.ignoreCase), c.pos != 0) << c.s;
    EXPECT_EQ(pos, c.pos != 0 ? c.pos : kUntouched) << c.s;
    if (c.ignoreCase) continue;
    pos = kUntouched;
    EXPECT_EQ(FindCharExact(c.c, c.s, &pos), c.pos != 0) << c.s;
    EXPECT_EQ(pos, c.pos != 0 ? c.pos : kUntouched) << c.s;
  }
  EXPECT_TRUE(FindChar('b', "abc"));
  EXPECT_TRUE(FindCharExact('b', "abc"));
}

TEST(CharSearch, FindAnyCharTriesTheSetInOrder) {
  struct Case {
    std::string_view set;
    std::string_view s;
    size_t start;
    size_t pos;  // 0: not found
  };
  const Case cases[] = {
      {"*?\\", "a?b*", 1, 4},  // "*" is tried first, though "?" stands earlier
      {"*?\\", "a?b", 1, 2},  {"*?\\", "dir\\f", 1, 4}, {"*?\\", "abc", 1, 0}, {"*?\\", "", 1, 0},
      {"", "abc", 1, 0},      {"?", "?a?", 2, 3},       {"?", "?a?", 4, 0},
  };
  for (const Case& c : cases) {
    size_t pos = kUntouched;
    EXPECT_EQ(FindAnyChar(c.set, c.s, c.start, &pos), c.pos != 0) << c.s;
    EXPECT_EQ(pos, c.pos != 0 ? c.pos : kUntouched) << c.s;
  }
  EXPECT_TRUE(FindAnyChar("Q", "xq", 1, nullptr, true));
  EXPECT_FALSE(FindAnyChar("Q", "xq", 1, nullptr, false));
}

TEST(CharSearch, PosOfAnyChar) {
  struct Case {
    std::string_view s;
    size_t first;
    size_t last;
  };
  const Case cases[] = {
      {"C:\\dir\\file.txt", 2, 7}, {"C:file", 2, 2}, {"file.txt", 0, 0}, {"", 0, 0}, {"\\", 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(PosOfAnyChar("\\:", c.s, false, true), c.first) << c.s;
    EXPECT_EQ(PosOfAnyChar("\\:", c.s, false, false), c.last) << c.s;
    EXPECT_EQ(LastPosOfAnyChar("\\:", c.s, false), c.last) << c.s;
  }
  EXPECT_EQ(PosOfAnyChar("x\xE4", "aXb\xC4", true, true), 2u);
  EXPECT_EQ(LastPosOfAnyChar("x\xE4", "aXb\xC4", true), 4u);
  EXPECT_EQ(LastPosOfAnyChar("x\xE4", "aXb\xC4", false), 0u);
}

TEST(CharSearch, RemoveChar) {
  struct Case {
    std::string_view text;
    size_t start;
    std::string_view result;
  };
  const Case cases[] = {
      {"a.b.c.", 1, "abc"},
      {"a.b.c.", 0, "abc"},
      {"a.b.c.", 2, "abc"},
      {"a.b.c.", 3, "a.bc"},
      {"a.b.c.", 6, "a.b.c"},
      {"a.b.c.", 7, "a.b.c."},
      {"a.b.c.", 100, "a.b.c."},
      {"", 1, ""},
      {"...", 1, ""},
  };
  for (const Case& c : cases) {
    std::string s(c.text);
    RemoveChar(&s, c.start, '.');
    EXPECT_EQ(s, c.result) << c.text << " from " << c.start;
  }
  RemoveChar(nullptr, 1, '.');
}

TEST(Scanning, SkipChars) {
  struct Case {
    std::string_view s;
    size_t index;
    size_t last;
    bool until;
    size_t stopped;
    bool result;
  };
  const Case cases[] = {
      {"   ;x", 1, 0, false, 4, true}, {"   ", 1, 0, false, 4, false},
      {"ab cd", 1, 0, true, 3, true},  {"abcd", 1, 2, true, 3, false},
      {"  x", 1, 1, false, 2, false},  {"  x", 1, 3, false, 3, true},
      {"  ", 1, 10, false, 3, false},  {"", 1, 0, false, 1, false},
      {"x", 0, 0, false, 1, true},     {"ab", 5, 0, false, 5, false},
  };
  for (const Case& c : cases) {
    size_t index = c.index;
    EXPECT_EQ(SkipChars(c.s, &index, c.last, c.until, IsSpace), c.result)
        << '"' << c.s << "\" from " << c.index;
    EXPECT_EQ(index, c.stopped) << '"' << c.s << "\" from " << c.index;
  }
  EXPECT_FALSE(SkipChars("abc", nullptr, 0, false, IsSpace));
}

TEST(Scanning, MatchesAt) {
  struct Case {
    std::string_view s;
    std::string_view sub;
    size_t pos;
    bool ignoreCase;
    bool matches;
  };
  const Case cases[] = {
      {"abcdef", "cd", 3, false, true}, {"abcdef", "cd", 4, false, false},
      {"abc", "c", 3, false, true},     {"abc", "cd", 3, false, false},
      {"abc", "abcd", 1, false, false}, {"abc", "", 1, false, true},
      {"abc", "", 4, false, true},      {"abc", "", 5, false, false},
      {"abc", "", 0, false, false},     {"abc", "a", 0, false, false},
      {"", "", 1, false, true},         {"ABC\xC4", "bc\xE4", 2, true, true},
      {"ABC", "bc", 2, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesAt(c.s, c.sub, c.pos, c.ignoreCase), c.matches)
        << '"' << c.sub << "\" in \"" << c.s << "\" at " << c.pos;
  }
}

TEST(Scanning, LineBreaksOfEveryKind) {
  // Positions: 1 a, 2-3 CR LF, 4 b, 5 LF, 6 c, 7 CR, 8 d, 9 CR (last character).
  const std::string_view text = "a\r\nb\nc\rd\r";
  struct Case {
    size_t pos;
    bool isBreak;
    TLineBreakKind kind;
  };
  const Case cases[] = {{0, false, lbCRLF}, {1, false, lbCRLF}, {2, true, lbCRLF},
                        {3, true, lbLF},    {5, true, lbLF},    {7, true, lbCR},
                        {9, true, lbCR},    {10, false, lbCRLF}};
  for (const Case& c : cases) {
    TLineBreakKind kind = lbLF;
    const TLineBreakKind before = kind;
    EXPECT_EQ(IsLineBreakAt(text, c.pos, &kind), c.isBreak) << c.pos;
    EXPECT_EQ(kind, c.isBreak ? c.kind : before) << c.pos;
  }

  // Walking the text break by break finds each break once, the CR of a CR LF first.
  std::string walk;
  size_t pos = 1;
  TLineBreakKind kind = lbLF;
  while (FindLineBreak(&pos, text, &kind)) {
    walk += std::to_string(pos) + ":" + std::to_string(kind) + " ";
    pos += LineBreakLength(kind);
  }
  EXPECT_EQ(walk, "2:0 5:1 7:2 9:2 ");
  EXPECT_EQ(pos, 10u);  // left unchanged by the failed search

  pos = 3;
  ASSERT_TRUE(FindLineBreak(&pos, text, nullptr));
  EXPECT_EQ(pos, 3u);
  pos = 1;
  EXPECT_FALSE(FindLineBreak(&pos, "no break", &kind));
  EXPECT_EQ(pos, 1u);
  EXPECT_FALSE(FindLineBreak(nullptr, text, &kind));
}

TEST(Numbers, ParseInteger) {
  struct Case {
    std::string_view text;
    char separator;
    bool valid;
    std::int32_t value;
  };
  const Case cases[] = {
      {"12.345", '.', true, 12345},
      {"-1.234.567", '.', true, -1234567},
      {"123.456.789", '.', true, 123456789},
      {"1.234", '.', true, 1234},
      {"1234", '.', true, 1234},
      {"12345", '.', true, 12345},
      {"+7", '.', true, 7},
      {"0", '.', true, 0},
      {"-0", '.', true, 0},
      {"2147483647", '.', true, 2147483647},
      {"-2.147.483.647", '.', true, -2147483647},
      {"00000000000000000001", '.', true, 1},
      {"1,234", ',', true, 1234},
      {"2147483648", '.', false, 0},
      {"-2147483648", '.', false, 0},
      {"99999999999999999999", '.', false, 0},
      {"12.34", '.', false, 0},
      {"1.2345", '.', false, 0},
      {"12345.678", '.', false, 0},
      {"1.234.56", '.', false, 0},
      {"1,234", '.', false, 0},
      {"-", '.', false, 0},
      {"+", '.', false, 0},
      {"", '.', false, 0},
      {"--1", '.', false, 0},
      {" 1", '.', false, 0},
      {"1 ", '.', false, 0},
      {"0x10", '.', false, 0},
      {"1e3", '.', false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = kUntouchedValue;
    EXPECT_EQ(ParseInteger(c.text, c.separator, &value), c.valid) << c.text;
    EXPECT_EQ(value, c.valid ? c.value : kUntouchedValue) << c.text;
    EXPECT_EQ(ParseInteger(c.text, c.separator), c.valid) << c.text;
  }
}

TEST(Numbers, ShortTexts) {
  EXPECT_EQ(IntToShortStr(0), "0");
  EXPECT_EQ(IntToShortStr(-7), "-7");
  EXPECT_EQ(IntToShortStr(std::numeric_limits<std::int32_t>::max()), "2147483647");
  EXPECT_EQ(IntToShortStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(WordToShortStr(0), "0");
  EXPECT_EQ(WordToShortStr(65535), "65535");
  EXPECT_EQ(ByteToShortStr(7), "7");
  EXPECT_EQ(ByteToShortStr(255), "255");
}

TEST(WordWrap, FindLastWrapChar) {
  struct Case {
    std::string_view s;
    size_t from;
    size_t pos;  // 0: not found
  };
  const Case cases[] = {{"ab cd", 5, 3},   {"ab-cd,e", 7, 6}, {"ab-cd,e", 5, 3},
                        {"ab-cd,e", 3, 3}, {"ab-cd,e", 2, 0}, {"abc", 3, 0},
                        {"a b", 100, 2},   {"a b", 0, 0},     {"", 1, 0}};
  for (const Case& c : cases) {
    size_t pos = c.from;
    EXPECT_EQ(FindLastWrapChar(c.s, &pos), c.pos != 0) << c.s << " from " << c.from;
    EXPECT_EQ(pos, c.pos != 0 ? c.pos : c.from) << c.s << " from " << c.from;
  }
  EXPECT_FALSE(FindLastWrapChar("a b", nullptr));
}

TEST(WordWrap, HelpTextsAtWidth79) {
  const std::string_view description =
      "Delete all files matching the given pattern and the age, but keep at least the given "
      "number of youngest files.";
  EXPECT_EQ(WordWrap(description, "", 0, 79),
            Join({"Delete all files matching the given pattern and the age, but keep at least the",
                  "given number of youngest files."}));

  const std::string head = "--verbose=N" + std::string(platform::kLineEnd);
  EXPECT_EQ(WordWrap(head + "Set the verbose level. If not given, 1 is assumed (0=no output except "
                            "errors).",
                     "  ", 1, 79),
            head + Join({"  Set the verbose level. If not given, 1 is assumed (0=no output except",
                         "  errors)."}));

  const std::string_view fits =
      "Directory to work in. If option is not given, the current directory is used.";
  EXPECT_EQ(WordWrap(fits, "  ", 0, 79), "  " + std::string(fits));
}

TEST(WordWrap, Table) {
  struct Case {
    std::string_view text;
    std::string_view indent;
    std::uint8_t skip;
    std::uint8_t width;
    std::string expected;
  };
  const Case cases[] = {
      {"", "", 0, 10, ""},
      {"", "> ", 0, 10, ""},
      // Hard cuts inside words longer than the room after the indent.
      {"abcdefghij", "", 0, 4, Join({"abcd", "efgh", "ij"})},
      {"abcdefgh", "> ", 0, 5, Join({"> abc", "> def", "> gh"})},
      // A blank at the wrap point is dropped, but only one.
      {"abcd efg", "", 0, 4, Join({"abcd", "efg"})},
      {"ab cdefg", "", 0, 4, Join({"ab", "cdef", "g"})},
      {"abcd  ef", "", 0, 4, Join({"abcd", " ef"})},
      // "-" and "," stay at the end of their line, which may be one longer than the width.
      {"abc-defg", "", 0, 4, Join({"abc-", "defg"})},
      {"abcd-efg", "", 0, 4, Join({"abcd-", "efg"})},
      {"abcd,efg", "", 0, 4, Join({"abcd,", "efg"})},
      {"a,b cdefgh", "", 0, 4, Join({"a,b", "cdef", "gh"})},
      // Every kind of line break becomes the platform's line end; empty lines keep the indent.
      {"a\r\nb\nc\rd", "", 0, 10, Join({"a", "b", "c", "d"})},
      {"a\n\nb", "> ", 0, 10, Join({"> a", "> ", "> b"})},
      {"a\r\n", "", 0, 10, "a"},
      // A line that just fits before its break stays whole; one longer is cut first.
      {"abcd\nef", "", 0, 4, Join({"abcd", "ef"})},
      {"abcde\nf", "", 0, 4, Join({"abcd", "e", "f"})},
      // Skipped lines are copied as they are, whatever their length and breaks.
      {"head\r\n", "", 1, 10, "head\r\n"},
      {"long head line\nx\r\nabcdef", "", 2, 4, "long head line\nx\r\n" + Join({"abcd", "ef"})},
      {"a\nb", "", 3, 1, "a\nb"},
      {"one line only", "  ", 1, 4, "one line only"},
      // An indent that leaves no room still makes progress, one character a line.
      {"abc", "    ", 0, 2, Join({"    a", "    b", "    c"})},
      {"ab", "", 0, 0, Join({"a", "b"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordWrap(c.text, c.indent, c.skip, c.width), c.expected)
        << '"' << c.text << "\" width " << int{c.width};
  }
}

// Decides whether a configuration file is read as UTF-8: only well-formed text qualifies.
TEST(Utf8, IsValidUtf8) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain -x=a.log", true},
      {"caf\xc3\xa9.log", true},                // é
      {"\xe2\x82\xac \xf0\x9f\x98\x80", true},  // € and an emoji
      {"caf\xe9.log", false},                   // é in Latin-1
      {"\xc3", false},                          // cut short
      {"\xc0\xaf", false},                      // overlong "/"
      {"\xe0\x80\xaf", false},                  // overlong "/" in three bytes
      {"\xed\xa0\x80", false},                  // a surrogate
      {"\xf4\x90\x80\x80", false},              // above U+10FFFF
      {"\x80", false},                          // a lone continuation byte
      // ASCII passes eight bytes at a time: what follows or ends such a run is still checked.
      {"0123456789abcdef.log", true},
      {"0123456\xc3\xa9.log", true},   // é across the end of the first eight bytes
      {"01234567caf\xe9.log", false},  // é in Latin-1 after eight ASCII bytes
      {"01234567\xc3", false},         // cut short after eight ASCII bytes
      {"0123456789abcde\x80", false},  // the last of sixteen bytes
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

// The blanks that hide at the ends of a pattern or exclude name, code point by code point: each
// of the list, and its neighbours that are not blanks.
TEST(HiddenText, IsBlankCode) {
  const std::uint32_t blanks[] = {0x20,   0x09,   0x0a,   0x0b,   0x0c,   0x0d,
                                  0x85,   0xa0,   0x1680, 0x2000, 0x2005, 0x200a,
                                  0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff};
  for (const std::uint32_t c : blanks) EXPECT_TRUE(IsBlankCode(c)) << std::hex << c;
  const std::uint32_t others[] = {0x00,   0x08,   0x0e,   0x1f,   0x21,   0x84,   0x86,   0x9f,
                                  0xa1,   0x167f, 0x1681, 0x1fff, 0x200b, 0x2027, 0x202a, 0x2030,
                                  0x205e, 0x2060, 0x2fff, 0x3001, 0xfefe, 0xff00, 'a'};
  for (const std::uint32_t c : others) EXPECT_FALSE(IsBlankCode(c)) << std::hex << c;
}

TEST(HiddenText, IsControlCode) {
  const std::uint32_t controls[] = {0x00, 0x01, 0x09, 0x0a, 0x1b, 0x1f, 0x7f, 0x80, 0x85, 0x9f};
  for (const std::uint32_t c : controls) EXPECT_TRUE(IsControlCode(c)) << std::hex << c;
  const std::uint32_t others[] = {0x20, 0x7e, 0xa0, 0x2028, 0x2029, 0xfeff, 0xfffd};
  for (const std::uint32_t c : others) EXPECT_FALSE(IsControlCode(c)) << std::hex << c;
}

// What decides the refusals of a pattern or exclude name: a blank at either end, a control
// character anywhere, and a blank followed by a comment sign. Bytes that are not UTF-8 are
// characters of their own, neither blanks nor controls (a POSIX name may hold them).
TEST(HiddenText, ValueChecks) {
  struct Case {
    std::string_view value;
    bool blankAtEnd;
    bool control;
    bool commentTail;
  };
  const Case cases[] = {
      {"keep.log", false, false, false},
      {"", false, false, false},
      {"keep me.log", false, false, false},
      {" keep.log", true, false, false},
      {"keep.log ", true, false, false},
      {"keep.log\r", true, true, false},
      {"\tkeep.log", true, true, false},
      {"keep.log\xc2\xa0", true, false, false},      // U+00A0
      {"\xc2\xa0keep.log", true, false, false},      // U+00A0
      {"keep.log\xe2\x80\x8a", true, false, false},  // U+200A
      {"\xef\xbb\xbfkeep.log", true, false, false},  // U+FEFF
      {"keep.log\xe3\x80\x80", true, false, false},  // U+3000
      {"keep.log\xc2\x85", true, true, false},       // U+0085
      {"\xe2\x80\xa8", true, false, false},          // U+2028 alone
      {" ", true, false, false},
      {"keep\xe2\x80\x8b.log", false, false, false},  // U+200B is no blank
      {"keep.log\xe2\x80\x8b", false, false, false},
      {"keep\xc2\xa0.log", false, false, false},  // inside: visible as a gap, refused nowhere
      {"ke\x1b"
       "ep.log",
       false, true, false},
      {"keep.log\x7f", false, true, false},
      {"keep\x01.log", false, true, false},
      {"keep\xc2\x80.log", false, true, false},   // U+0080
      {"keep\xc2\x9f.log", false, true, false},   // U+009F
      {"keep.log\xa0", false, false, false},      // a stray byte, not U+00A0
      {"\x85keep.log", false, false, false},      // a stray byte, not U+0085
      {"keep.log\xe2\x80", false, false, false},  // a cut sequence
      {"keep.log # the live log", false, false, true},
      {"*.log ; app logs", false, false, true},
      {"keep.log\t#", false, true, true},
      {"keep.log\xc2\xa0;x", false, false, true},
      {"keep.log\xe3\x80\x80#", false, false, true},
      {" # only a comment", true, false, true},
      {"keep#1.log", false, false, false},
      {"keep;1.log", false, false, false},
      {"#keep.log", false, false, false},
      {"keep.log#", false, false, false},
      {"keep.log\xa0#", false, false, false},  // a stray byte before the sign
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasBlankAtEitherEnd(c.value), c.blankAtEnd) << c.value;
    EXPECT_EQ(HoldsControl(c.value), c.control) << c.value;
    EXPECT_EQ(HasCommentTail(c.value), c.commentTail) << c.value;
  }
}

}  // namespace
}  // namespace kestrove
