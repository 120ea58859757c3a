#include "support/datetime.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace kestrove {
namespace {

using testing::CSettings;
using testing::GermanSettings;

const DateTimeParts kAfternoon{2024, 3, 5, 14, 7, 9, 45, 2};  // a Tuesday
const DateTimeParts kMorning{2026, 12, 16, 8, 5, 3, 7, 3};    // a Wednesday
const DateTimeParts kMidnight{2024, 1, 1, 0, 0, 0, 0, 1};
const DateTimeParts kNight{2025, 12, 3, 2, 41, 0, 0, 3};  // a Wednesday

struct FormatCase {
  const char* format;
  DateTimeParts time;
  const char* inC;
  const char* inGerman;
};

class FormatLetters : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLetters, RenderInBothLocales) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatDateTime(c.format, c.time, CSettings()), c.inC) << c.format;
  EXPECT_EQ(FormatDateTime(c.format, c.time, GermanSettings()), c.inGerman) << c.format;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatLetters,
    ::testing::Values(
        FormatCase{"c", kAfternoon, "03/05/24 14:07:09", "05.03.2024 14:07:09"},
        FormatCase{"c ", kMorning, "12/16/26 08:05:03 ", "16.12.2026 08:05:03 "},
        // Exactly midnight: the time is left out, the blank after "c" stays.
        FormatCase{"c ", kMidnight, "01/01/24 ", "01.01.2024 "},
        FormatCase{"C", kAfternoon, "03/05/24 14:07:09", "05.03.2024 14:07:09"},
        FormatCase{"d dd ddd dddd", kAfternoon, "5 05 Tue Tuesday", "5 05 Di Dienstag"},
        FormatCase{"ddddd", kAfternoon, "03/05/24", "05.03.2024"},
        FormatCase{"dddddd", kAfternoon, "Tuesday, March 5, 2024", "Dienstag, 5. März 2024"},
        FormatCase{"m mm mmm mmmm", kAfternoon, "3 03 Mar March", "3 03 Mrz März"},
        FormatCase{"yy yyyy", kMorning, "26 2026", "26 2026"},
        FormatCase{"h hh n nn s ss", kMorning, "8 08 5 05 3 03", "8 08 5 05 3 03"},
        // After an h group, m means minutes.
        FormatCase{"hh:mm", kAfternoon, "14:07", "14:07"},
        FormatCase{"h 'x' m", kAfternoon, "14 x 7", "14 x 7"},
        // Month names stay month names after an hour, and a month group in between makes the
        // next m a month again.
        FormatCase{"hh mmm mmmm|", kNight, "02 Dec December|", "02 Dez Dezember|"},
        FormatCase{"h mmm mm m", kNight, "2 Dec 12 12", "2 Dez 12 12"},
        FormatCase{"hh mmmm:mm", kNight, "02 December:12", "02 Dezember:12"},
        FormatCase{"z zzz", kAfternoon, "45 045", "45 045"},
        FormatCase{"t|tt", kAfternoon, "14:07|14:07:09", "14:07|14:07:09"},
        // am/pm markers switch the hours to a 12-hour clock and keep the case written.
        FormatCase{"h:nn am/pm", kAfternoon, "2:07 pm", "2:07 pm"},
        FormatCase{"hh AM/PM", kMorning, "08 AM", "08 AM"},
        FormatCase{"h a/p", kAfternoon, "2 p", "2 p"},
        FormatCase{"h ampm", kMidnight, "12 AM", "12 "},
        FormatCase{"yyyy/mm/dd", kAfternoon, "2024/03/05", "2024.03.05"},
        FormatCase{"'dd' \"mm\" dd", kAfternoon, "dd mm 05", "dd mm 05"},
        FormatCase{"yy 'open quote", kAfternoon, "24 open quote", "24 open quote"},
        FormatCase{"DD.MM.YYYY HH:NN:SS", kAfternoon, "05.03.2024 14:07:09", "05.03.2024 14:07:09"},
        FormatCase{"[#] +-_ e g", kAfternoon, "[#] +-_ e g", "[#] +-_ e g"},
        FormatCase{"", kAfternoon, "", ""}));

TEST(EncodeDateTime, DayCountsFrom1899) {
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0, 6}), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 0, 0, 0, 0, 1}), 2.0);
  // The file-list example: 2024-01-01 12:00 is 45292.50.
  EXPECT_DOUBLE_EQ(EncodeDateTime({2024, 1, 1, 12, 0, 0, 0, 1}), 45292.5);
  EXPECT_NEAR(
      EncodeDateTime({2024, 3, 1, 6, 0, 0, 0, 5}) - EncodeDateTime({2024, 2, 28, 0, 0, 0, 0, 3}),
      2.25, 1e-9);  // leap day counted
}

// A locale format that names itself ends after a bounded nesting instead of recursing until the
// stack runs out. "c" is the short date, a blank and the long time; here the short date is "c"
// again and the long time "tt" again, so each of the four levels writes only its blank; with
// "dd c" and "hh" each level down to the third writes its day and its hour.
TEST(FormatDateTime, LocaleFormatsThatNameThemselvesStop) {
  platform::FormatSettings s;
  s.ShortDateFormat = "c";
  s.LongTimeFormat = "tt";
  EXPECT_EQ(FormatDateTime("c", kAfternoon, s), "    ");
  s.ShortDateFormat = "dd c";
  s.LongTimeFormat = "hh";
  EXPECT_EQ(FormatDateTime("c", kAfternoon, s), "05 05 05   14 14 14");
}

}  // namespace
}  // namespace kestrove
