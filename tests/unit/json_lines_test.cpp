// JSON Lines: text made UTF-8 without loss where it is UTF-8, strings escaped so that an object
// stays on one line, and objects that parse back to what was put in.
#include "support/json_lines.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace kestrove {
namespace {

TEST(JsonLines, BytesThatAreNotUtf8BecomeOneReplacementEach) {
  struct Case {
    std::string bytes;
    std::string utf8;
    bool lossy;
  };
  const std::string fffd = "\xef\xbf\xbd";
  const Case cases[] = {
      {"plain.log", "plain.log", false},
      {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.log", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.log", false},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", false},
      {"a\xff.log", "a" + fffd + ".log", true},
      {"\xe6\x97", fffd + fffd, true},             // a cut sequence: one per byte
      {"\xc0\xaf", fffd + fffd, true},             // overlong
      {"\xed\xa0\x80", fffd + fffd + fffd, true},  // an encoded surrogate
      {std::string("a\0b", 3), std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    bool lossy = !c.lossy;
    EXPECT_EQ(Utf8FromBytesLossy(c.bytes, &lossy), c.utf8);
    EXPECT_EQ(lossy, c.lossy);
  }
}

TEST(JsonLines, UnpairedSurrogatesBecomeOneReplacementEach) {
  bool lossy = true;
  EXPECT_EQ(Utf8FromUtf16Lossy(u"\u00e9\U0001F600.log", &lossy), "\xc3\xa9\xf0\x9f\x98\x80.log");
  EXPECT_FALSE(lossy);
  const std::u16string lone = {u'a', 0xd800, u'b', 0xdc00};
  EXPECT_EQ(Utf8FromUtf16Lossy(lone, &lossy),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  EXPECT_TRUE(lossy);
  const std::u16string reversed = {0xdc00, 0xd800};
  EXPECT_EQ(Utf8FromUtf16Lossy(reversed, &lossy), "\xef\xbf\xbd\xef\xbf\xbd");
}

// Quotes, backslashes and every control character are escaped, control characters as \u00XX,
// so that the line holds no raw control character and parses back to the text.
TEST(JsonLines, StringsEscapeAndRoundTrip) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("x\ny\tz\r\b\f"), "\"x\\u000ay\\u0009z\\u000d\\u0008\\u000c\"");
  EXPECT_EQ(JsonString("\\n"), "\"\\\\n\"") << "an escaped backslash before n stays";
  std::string all;
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  all += "\xc3\xa9\xe2\x80\xa8";
  const std::string literal = JsonString(all);
  for (const char c : literal) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
  EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), all);
}

TEST(JsonLines, ObjectsKeepTheirFieldOrder) {
  const std::string line = TJsonObject("delete")
                               .Text("path", "/d/a.log")
                               .Fixed2("age_days", 45.2)
                               .Unsigned("size", 18446744073709551615ULL)
                               .Bool("fake", true)
                               .Integer("error", -3)
                               .Line();
  EXPECT_EQ(line, std::string("{\"event\":\"delete\",\"path\":\"/d/a.log\",\"age_days\":45.20,"
                              "\"size\":18446744073709551615,\"fake\":true,\"error\":-3}") +
                      std::string(platform::kLineEnd));
  EXPECT_EQ(JsonMessageLine("error", "Error: x\xff"),
            std::string("{\"event\":\"error\",\"message\":\"Error: x\xef\xbf\xbd\"}") +
                std::string(platform::kLineEnd));
}

}  // namespace
}  // namespace kestrove
