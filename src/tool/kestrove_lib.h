// The tool's own shape on the option framework: the option set that reports errors through the
// logger, the pattern option class, and the version text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "options/options.h"
#include "support/logger.h"

namespace kestrove {

// The option set of Kestrove: every option error is logged at level 0 and ends the process.
class TOptionsKestrove : public TOptions {
 public:
  TOptionsKestrove(char shortPrefix, std::string longPrefix, std::uint8_t errorExitCode,
                   TLogger& logger)
      : TOptions(shortPrefix, std::move(longPrefix), errorExitCode), logger_(logger) {}

  // Returns the process's logger.
  TLogger& Logger() const { return logger_; }

  // Logs `message` (which begins with "Error: ") at level 0 and ends the process with
  // `exitCode`. Never returns.
  [[noreturn]] void Fail(const std::string& message, int exitCode) override;

 private:
  TLogger& logger_;
};

// The pattern option: a text option that names its own class in the option dump.
class TOptionPattern : public TOptionText {
 public:
  using TOptionText::TOptionText;
  const char* ClassName() const override { return "TOptionPattern"; }
};

// Returns "Major.Minor.Release", followed by " Beta N" when `beta` is not 0.
std::string VersionText(std::uint8_t major, std::uint8_t minor, std::uint8_t release,
                        std::uint8_t beta);

}  // namespace kestrove
