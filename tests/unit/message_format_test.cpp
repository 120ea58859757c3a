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

// A name found on disk is shown on one line whatever it holds; other arguments are unchanged.
TEST(FormatMessage, DiskNamesShowControlCharactersAsQuestionMarks) {
  const platform::NativeString name = platform::ToNative(
      "a\nb\rc\td\x1b\x7f\x01"
      "e.log");
  EXPECT_EQ(FormatMessage("deleting %s", '.', DiskName{name}), "deleting a?b?c?d???e.log");
  EXPECT_EQ(FormatMessage("%s", '.', DiskName{platform::ToNative("caf\xe9 x.log")}),
            "caf\xe9 x.log");
  EXPECT_EQ(FormatMessage("%s", '.', std::string("a\tb")), "a\tb");
}

}  // namespace
}  // namespace kestrove
