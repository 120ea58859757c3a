// Shared helpers for the unit tests: a scratch directory, files aged relative to now, a logger
// that writes into memory with fixed settings, and the set-up of a cleanup run around it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "filelist/disk_interface.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/logger.h"
#include "tool/cleanup_run.h"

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

// A memory logger whose lines carry no time stamp, so that tests can compare them as text.
class QuietLogger : public MemoryLogger {
 public:
  explicit QuietLogger(std::uint8_t verbose = 255) : MemoryLogger(verbose) {
    TimeStampFormat.clear();
  }
};

// Splits text into lines at the platform's line end; a missing final line end is an error.
std::vector<std::string> Lines(const std::string& text);

// One cleanup run's set-up: a quiet logger at `verbose`, and settings on the directory `dir` with
// the patterns `patterns`. Tests change Log and Settings before Run(); a table calls Reset()
// before each row. Defined here in full so that only the test programs that use it link the
// cleanup run.
class CleanupFixture {
 public:
  explicit CleanupFixture(std::uint8_t verbose = 1, const NativeString& dir = NativeString(),
                          std::vector<std::string> patterns = {"*.log"})
      : Log(verbose), workDir_(platform::FromNative(dir)), patterns_(std::move(patterns)) {
    Reset();
  }

  // Runs the cleanup with Settings, reporting to Log, and passes the seams on. Returns the run's
  // exit code; a logger exit throws ExitCalled.
  int Run(const std::function<void()>& afterScan = {}, const TClock* clock = nullptr,
          TDiskInterface* disk = nullptr) {
    return RunCleanup(Settings, Log, afterScan, clock, disk);
  }
  // Empties the collected output and gives Settings their first values again, for the next row.
  void Reset() {
    Log.Output.clear();
    Log.TimeStampFormat.clear();
    Settings = TCleanupSettings();
    Settings.WorkDir = workDir_;
    Settings.Patterns = patterns_;
  }
  // The collected output, as lines.
  std::vector<std::string> OutputLines() const { return Lines(Log.Output); }

  QuietLogger Log;
  TCleanupSettings Settings;

 private:
  std::string workDir_;
  std::vector<std::string> patterns_;
};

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
