// Shared pieces of the fuzz harnesses: a logger that never leaves the process (output, log file
// and exit all stay in memory), the splitting of an input into texts, and a guard against names
// of endless devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "support/logger.h"

namespace kestrove::fuzz {

// Thrown by the harness logger's exit handler where the program would end the process.
struct HarnessExit {
  int Code;
};

// A logger with fixed C-locale settings and clock whose standard output and log file are kept
// in memory (bounded) and whose exit throws HarnessExit. Nothing it does touches the disk.
class HarnessLogger : public TLogger {
 public:
  HarnessLogger() : TLogger(1, "") {
    SetFormatSettings(&format_);
    SetClock([] { return platform::DateTimeParts{2024, 3, 5, 14, 7, 9, 123, 2}; });
    SetOutput([this](std::string_view text) { Keep(text); });
    SetFileWriter([this](const platform::NativeString&, std::string_view text) {
      Keep(text);
      return 0;
    });
    SetExitHandler([](int code) { throw HarnessExit{code}; });
  }
  // Everything written, to standard output and to log files alike, up to a bound.
  std::string Written;

  void Keep(std::string_view text) {
    if (Written.size() < kKeep) Written.append(text.substr(0, kKeep - Written.size()));
  }

 private:
  static constexpr size_t kKeep = 1 << 16;
  platform::FormatSettings format_;
};

// Splits `data` at every `separator` byte into texts (an empty input gives no text).
inline std::vector<std::string> SplitInput(const std::uint8_t* data, size_t size, char separator) {
  std::vector<std::string> parts;
  if (size == 0) return parts;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == separator) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

// Returns whether `text` may name a file under /dev, /proc or /sys. Such a name given to the
// conffile option could be an endless device (/dev/zero) or a pipe that never ends, which would
// only measure the machine's memory; inputs holding one are passed over.
inline bool NamesSpecialFiles(std::string_view text) {
  for (std::string_view dir : {"/dev", "/proc", "/sys", "\\dev", "\\proc", "\\sys"}) {
    if (text.find(dir) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace kestrove::fuzz
