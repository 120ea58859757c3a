#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/datetime.h"

namespace kestrove {
namespace {

using platform::LocalePictures;
using Notation = platform::LocalePictures::Notation;

const DateTimeParts kAfternoon{2024, 3, 5, 14, 7, 9, 0, 2};

struct PictureCase {
  const char* locale;  // the test's name
  LocalePictures pictures;
  // What the translation gives.
  const char* shortDate;
  const char* longDate;
  const char* longTime;
  const char* shortTime;
  const char* dateSeparator;
  const char* timeSeparator;
  // The time stamp "c" of kAfternoon in these settings (the default AM/PM texts).
  const char* rendered;
};

LocalePictures Strftime(const char* date, const char* time, const char* ampm) {
  LocalePictures p;
  p.Kind = Notation::Strftime;
  p.ShortDate = date;
  p.LongTime = time;
  p.TimeAmPm = ampm;
  return p;
}

LocalePictures Windows(const char* shortDate, const char* longDate, const char* longTime,
                       const char* shortTime, const char* dateSep, const char* timeSep) {
  LocalePictures p;
  p.Kind = Notation::Windows;
  p.ShortDate = shortDate;
  p.LongDate = longDate;
  p.LongTime = longTime;
  p.ShortTime = shortTime;
  p.DateSeparator = dateSep;
  p.TimeSeparator = timeSep;
  return p;
}

std::string CaseName(const ::testing::TestParamInfo<PictureCase>& param) {
  return param.param.locale;
}

class LocaleTranslation : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LocaleTranslation, GivesFormatLetters) {
  const PictureCase& c = GetParam();
  const platform::FormatSettings s = platform::TranslateLocalePictures(c.pictures);
  EXPECT_EQ(s.ShortDateFormat, c.shortDate);
  EXPECT_EQ(s.LongDateFormat, c.longDate);
  EXPECT_EQ(s.LongTimeFormat, c.longTime);
  EXPECT_EQ(s.ShortTimeFormat, c.shortTime);
  EXPECT_EQ(s.DateSeparator, c.dateSeparator);
  EXPECT_EQ(s.TimeSeparator, c.timeSeparator);
  EXPECT_EQ(FormatDateTime("c", kAfternoon, s), c.rendered);
}

// The pictures are the locales' own: glibc's D_FMT, T_FMT and T_FMT_AMPM, and the values of
// GetLocaleInfoEx (LOCALE_SSHORTDATE, LOCALE_SLONGDATE, LOCALE_STIMEFORMAT, LOCALE_SSHORTTIME,
// LOCALE_SDATE, LOCALE_STIME).
INSTANTIATE_TEST_SUITE_P(
    RealLocales, LocaleTranslation,
    ::testing::Values(
        PictureCase{"glibc_C", Strftime("%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p"), "mm/dd/yy",
                    "dddd, mmmm d, yyyy", "hh:nn:ss", "hh:nn", "/", ":", "03/05/24 14:07:09"},
        PictureCase{"glibc_de_DE", Strftime("%d.%m.%Y", "%T", ""), "dd/mm/yyyy",
                    "dddd, mmmm d, yyyy", "hh:nn:ss", "hh:nn", ".", ":", "05.03.2024 14:07:09"},
        // T_FMT is %r: the 12-hour picture of T_FMT_AMPM.
        PictureCase{"glibc_en_US", Strftime("%m/%d/%Y", "%r", "%I:%M:%S %p"), "mm/dd/yyyy",
                    "dddd, mmmm d, yyyy", "hh:nn:ss ampm", "hh:nn ampm", "/", ":",
                    "03/05/2024 02:07:09 PM"},
        PictureCase{"glibc_fr_FR", Strftime("%d/%m/%Y", "%T", ""), "dd/mm/yyyy",
                    "dddd, mmmm d, yyyy", "hh:nn:ss", "hh:nn", "/", ":", "05/03/2024 14:07:09"},
        // The first character between the fields is part of a multi-byte character: no
        // separator, the characters stay literal text and the default separators are kept.
        PictureCase{"glibc_ja_JP", Strftime("%Y年%m月%d日", "%H時%M分%S秒", "%p%I時%M分%S秒"),
                    "yyyy年mm月dd日", "dddd, mmmm d, yyyy", "hh時nn分ss秒", "hh時nn分ss秒", "/",
                    ":", "2024年03月05日 14時07分09秒"},
        PictureCase{"Windows_en_US",
                    Windows("M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", "h:mm tt", "/", ":"),
                    "m/d/yyyy", "dddd, mmmm d, yyyy", "h:nn:ss ampm", "h:nn ampm", "/", ":",
                    "3/5/2024 2:07:09 PM"},
        PictureCase{"Windows_de_DE",
                    Windows("dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", "HH:mm", ".", ":"),
                    "dd/mm/yyyy", "dddd, d. mmmm yyyy", "hh:nn:ss", "hh:nn", ".", ":",
                    "05.03.2024 14:07:09"},
        PictureCase{"Windows_fr_FR",
                    Windows("dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", "HH:mm", "/", ":"),
                    "dd/mm/yyyy", "dddd d mmmm yyyy", "hh:nn:ss", "hh:nn", "/", ":",
                    "05/03/2024 14:07:09"},
        PictureCase{"Windows_ja_JP",
                    Windows("yyyy/MM/dd", "yyyy'年'M'月'd'日'", "H:mm:ss", "H:mm", "/", ":"),
                    "yyyy/mm/dd", "yyyy\"年\"m\"月\"d\"日\"", "h:nn:ss", "h:nn", "/", ":",
                    "2024/03/05 14:07:09"}),
    CaseName);

// Pictures no real locale above has, each where a translation could go wrong.
INSTANTIATE_TEST_SUITE_P(
    Edges, LocaleTranslation,
    ::testing::Values(
        // Nothing given: every default stays.
        PictureCase{"none", Strftime("", "", ""), "mm/dd/yy", "dddd, mmmm d, yyyy", "hh:nn:ss",
                    "hh:nn", "/", ":", "03/05/24 14:07:09"},
        // Literal letters are quoted, and a quote is no separator: the default ':' stays, so a
        // format with ':' still writes ':'.
        PictureCase{"quoted", Strftime("%d.%m.%Y", "%Hh%M", ""), "dd/mm/yyyy", "dddd, mmmm d, yyyy",
                    "hh\"h\"nn", "hh\"h\"nn", ".", ":", "05.03.2024 14h07"},
        // Modifiers and flags are skipped, unknown conversions dropped, %% is a literal.
        PictureCase{"modifiers", Strftime("%Ey-%0m-%_d%Q", "%OH.%-M %%", ""), "yy/mm/dd",
                    "dddd, mmmm d, yyyy", "hh:nn %", "hh:nn %", "-", ".", "24-03-05 14.07 %"},
        // A Windows separator of two characters stays literal text in the picture.
        PictureCase{
            "longseparator", Windows("dd. MM. yyyy", "d. MMMM yyyy", "H:mm:ss", "H:mm", ". ", ":"),
            "dd. mm. yyyy", "d. mmmm yyyy", "h:nn:ss", "h:nn", ". ", ":", "05. 03. 2024 14:07:09"}),
    CaseName);

}  // namespace
}  // namespace kestrove
