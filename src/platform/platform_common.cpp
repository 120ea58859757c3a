// The part of the platform interface that is the same on every system: standard output, ending
// the process and the cached format settings, on top of what internal.h asks of each system.
#include <cstdio>
#include <cstdlib>

#include "platform/internal.h"
#include "platform/platform.h"

namespace kestrove::platform {
namespace {

// Whether standard output is a console, decided once, on first use. Output that is not a console
// is fully buffered, so that a run writing many lines to a file or pipe makes few writes.
bool StdoutIsConsole() {
  static const bool console = [] {
    const bool isConsole = internal::SetUpStdout();
    if (!isConsole) {
      static char buffer[1 << 16];
      std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
    return isConsole;
  }();
  return console;
}

}  // namespace

const FormatSettings& UserFormatSettings() {
  static const FormatSettings settings = internal::ReadFormatSettings();
  return settings;
}

void WriteStdout(std::string_view text) {
  const bool console = StdoutIsConsole();
  if (console && internal::WriteConsoleText(text)) return;
  std::string storage;
  const std::string_view bytes = OutputBytes(text, &storage);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (console) std::fflush(stdout);
}

void FlushStdout() {
  std::fflush(stdout);
}

void EndProcess(int code) {
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace kestrove::platform
