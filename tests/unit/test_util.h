// Shared helpers for the unit tests: a scratch directory, files aged relative to now, and a
// logger that writes into memory with fixed settings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "support/logger.h"

namespace kestrove::testing {

using platform::NativeString;

// Native text from ASCII test literals.
inline NativeString N(const std::string& text) {
  return NativeString(text.begin(), text.end());
}

// The C locale's settings, as the tests' fixed locale.
platform::FormatSettings CSettings();
// German settings, as a second locale: dd.mm.yyyy, 24-hour time, decimal comma.
platform::FormatSettings GermanSettings();

// A logger that collects its standard output in memory, with fixed settings and clock, and whose
// exit throws ExitCalled instead of ending the test process.
struct ExitCalled {
  int Code;
};

class MemoryLogger : public TLogger {
 public:
  explicit MemoryLogger(std::uint8_t verbose = 255);
  std::string Output;
  platform::FormatSettings Format;
  platform::DateTimeParts Now{2024, 3, 5, 14, 7, 9, 0, 2};
};

// Splits text into lines at the platform's line end; a missing final line end is an error.
std::vector<std::string> Lines(const std::string& text);

// A scratch directory removed again at the end of the test.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the file `name` whose last write lies `ageDays` days before now. Returns its path.
  NativeString MakeFile(const char* name, double ageDays);
  NativeString MakeFile(const NativeString& name, double ageDays);
  bool Exists(const std::string& name) const;

  NativeString dir_;
};

}  // namespace kestrove::testing
