/*
 * Provides the shared test helpers: two fixed locale settings, a logger that writes into memory, a
 * splitter of output into lines, and the scratch directory fixture. MemoryLogger sends its clock,
 * output and exit through its own members, so a test sets Now or reads Output directly.
 * ScratchDir::SetUp makes dir_, which MakeFile and Exists then extend by plain appending; TearDown
 * removes it.
 */
#include "test_util.h"

namespace kestrove::testing {

// Default-constructed settings stand for the C locale.
platform::FormatSettings CSettings() {
  return platform::FormatSettings();
}

platform::FormatSettings GermanSettings() {
  platform::FormatSettings s;
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongDateFormat = "dddd, d. mmmm yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.DateSeparator = ".";
  s.TimeSeparator = ":";
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  s.TimeAMString = "";
  s.TimePMString = "";
  const char* shortMonths[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                               "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  const char* longMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                              "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = shortMonths[i];
    s.LongMonthNames[i] = longMonths[i];
  }
  const char* shortDays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  const char* longDays[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                            "Donnerstag", "Freitag", "Samstag"};
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = shortDays[i];
    s.LongDayNames[i] = longDays[i];
  }
  return s;
}

MemoryLogger::MemoryLogger(std::uint8_t verbose) : TLogger(verbose, "") {
  SetFormatSettings(&Format);
  // Now is read at each call, so a test can move the clock between log lines.
  SetClock([this] { return Now; });
  SetOutput([this](std::string_view text) { Output += text; });
  // Throwing unwinds the code under test back to the test instead of ending the process.
  SetExitHandler([](int code) { throw ExitCalled{code}; });
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  const std::string end(platform::kLineEnd);
  size_t start = 0;
  // Empty text gives no lines, and a final line end gives no empty last line: "a\nb\n" with "\n"
  // gives {"a", "b"}.
  while (start < text.size()) {
    const size_t stop = text.find(end, start);
    if (stop == std::string::npos) {
      ADD_FAILURE() << "output does not end with a line end: " << text;
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, stop - start));
    // Skips the whole line end, which can be longer than one character.
    start = stop + end.size();
  }
  return lines;
}

void ScratchDir::SetUp() {
  dir_ = platform::testing::MakeScratchDirectory();
  // An empty dir_ stops the test here, and TearDown then removes nothing.
  ASSERT_FALSE(dir_.empty());
}

void ScratchDir::TearDown() {
  if (!dir_.empty()) platform::testing::RemoveTree(dir_);
}

NativeString ScratchDir::MakeFile(const char* name, double ageDays) {
  return MakeFile(N(name), ageDays);
}

NativeString ScratchDir::MakeFile(const NativeString& name, double ageDays) {
  const NativeString path = dir_ + name;
  EXPECT_TRUE(platform::testing::WriteTextFile(path, "x"));
  // The ages go through long double so that fractions of a day count: 1.5 days subtracts 1.5 *
  // kTicksPerDay ticks before truncating back to FileTime.
  const auto now = static_cast<long double>(platform::testing::FileTimeNow());
  const auto time = now - static_cast<long double>(ageDays) * platform::testing::kTicksPerDay;
  EXPECT_TRUE(platform::testing::SetLastWriteTime(path, static_cast<platform::FileTime>(time)));
  return path;
}

bool ScratchDir::Exists(const std::string& name) const {
  return platform::testing::PathExists(dir_ + N(name));
}

}  // namespace kestrove::testing
