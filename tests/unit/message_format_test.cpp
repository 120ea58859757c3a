#include "support/message_format.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace kestrove {
namespace {

TEST(FormatMessage, Placeholders) {
  EXPECT_EQ(FormatMessage("found total %d matching files in directory %s", '.', 3, "/tmp/"),
            "found total 3 matching files in directory /tmp/");
  EXPECT_EQ(FormatMessage("age %f / %.2f", '.', 45.204, 0.3), "age 45.20 / 0.30");
  EXPECT_EQ(FormatMessage("age %.2f", ',', 31.0), "age 31,00");
  EXPECT_EQ(FormatMessage("%.2f %.2f", '.', -1.005, 2.675), "-1.00 2.67");
  EXPECT_EQ(FormatMessage("%d", '.', -2147483647 - 1), "-2147483648");
}

TEST(FormatMessage, PercentInArgumentIsWrittenUnchanged) {
  EXPECT_EQ(FormatMessage("deleting %s now", '.', std::string("100%s_%d.log")),
            "deleting 100%s_%d.log now");
}

TEST(FormatMessage, OnlyTheTemplateIsInterpreted) {
  EXPECT_EQ(FormatMessage("100%% done", '.'), "100% done");
  EXPECT_EQ(FormatMessage("missing %s and %d", '.', "one"), "missing one and %d");
  EXPECT_EQ(FormatMessage("odd %x %", '.', 1), "odd %x %");
}

TEST(FormatMessage, NativeTextIsConvertedToEightBit) {
  const platform::NativeString name = testing::N("app.log");
  EXPECT_EQ(FormatMessage("file %s", '.', name), "file app.log");
}

// Builds a native name from code points: UTF-8 bytes on POSIX, UTF-16 units on Windows.
platform::NativeString NativeFromCodePoints(std::u32string_view text) {
  platform::NativeString out;
  for (const char32_t c : text) {
    if constexpr (sizeof(platform::NativeChar) == 1) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
      } else {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
      }
    } else {
      out += static_cast<platform::NativeChar>(c);
    }
  }
  return out;
}

// Every text argument, a name found on disk or text the user gave, is shown on one line whatever
// it holds, for every reader: also those that break lines at NEL, LINE SEPARATOR and PARAGRAPH
// SEPARATOR, and terminals that take ESC for the start of a command.
TEST(FormatMessage, TextArgumentsShowLineBreakingCharactersAsQuestionMarks) {
  struct Case {
    std::u32string_view name;
    std::string shown;
  };
  const Case cases[] = {
      {U"a\nb\rc\td\x1b\x7f\x01"
       U"e.log",
       "a?b?c?d???e.log"},
      {U"a\u0085b\u009bc\u0080d.log", "a?b?c?d.log"},
      {U"x\u2028y\u2029z.log", "x?y?z.log"},
      {U"\x1b[2J", "?[2J"},
      {U"plain name.log", "plain name.log"},
  };
  for (const Case& c : cases) {
    const platform::NativeString native = NativeFromCodePoints(c.name);
    const std::string eightBit = platform::FromNative(native);
    EXPECT_EQ(FormatMessage("deleting %s", '.', DiskName{native}), "deleting " + c.shown);
    EXPECT_EQ(FormatMessage("deleting %s", '.', native), "deleting " + c.shown);
    EXPECT_EQ(FormatMessage("value \"%s\"", '.', eightBit), "value \"" + c.shown + "\"");
    EXPECT_EQ(FormatMessage("value \"%s\"", '.', std::string_view(eightBit)),
              "value \"" + c.shown + "\"");
    EXPECT_EQ(Showable(eightBit), c.shown);
  }
  // Characters that break no line stay as they are.
  const platform::NativeString accented = NativeFromCodePoints(U"caf\u00e9\u00a0\u2027\u3000.log");
  EXPECT_EQ(FormatMessage("%s", '.', DiskName{accented}), platform::FromNative(accented));
  EXPECT_EQ(Showable(platform::FromNative(accented)), platform::FromNative(accented));
  // Only the template may break lines.
  EXPECT_EQ(FormatMessage("a\nb %s", '.', "c\nd"), "a\nb c?d");
}

// Bytes that are not UTF-8 are shown as one '?' each; a well-formed sequence after them is kept.
TEST(FormatMessage, BytesOutsideUtf8AreQuestionMarks) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"a\xff"
       "b",
       "a?b"},
      {"caf\xe9.log", "caf?.log"},
      {"\xc3", "?"},
      {"\xe2\x80", "??"},
      {"\xc0\xaf", "??"},
      {"\xed\xa0\x80", "???"},
      {"\x80\xc3\xa9", "?\xc3\xa9"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Showable(c.text), c.shown) << c.text;
    EXPECT_EQ(FormatMessage("%s", '.', c.text), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace kestrove
