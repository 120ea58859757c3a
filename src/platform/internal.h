// What each system's implementation (win32/ or posix/) supplies to platform_common.cpp, the part
// of the platform interface that is the same on every system. Included inside src/platform only;
// the rest of the program uses platform.h.
#pragma once

#include "platform/platform.h"

namespace kestrove::platform::internal {

// Reads the user's format settings from the OS (Windows: GetLocaleInfoEx; POSIX: the locale of
// the environment), translated into the formatter's letters. Settings the OS cannot give keep the
// defaults of FormatSettings. Called once per process, by UserFormatSettings. Cannot fail.
FormatSettings ReadFormatSettings();

// Prepares standard output to take 8-bit bytes unchanged (Windows: switches it to binary mode, so
// that CR LF is not doubled) and returns whether it is a console (Windows: a character device
// with a console mode; POSIX: isatty). Called once, before the first write. Cannot fail.
bool SetUpStdout();

// What became of a write to the console.
enum class ConsoleWrite {
  kWritten,   // all of the text
  kNotTaken,  // none of it: the console takes no text this way, the bytes must go to the stream
  kFailed,    // part of it: the rest is lost, a failed write
};

// Writes 8-bit text to standard output, a console, as the console shows it best. Windows: as
// UTF-16 through WriteConsoleW. POSIX: returns kNotTaken at once, since a terminal takes the
// bytes themselves. Called only when SetUpStdout found a console.
ConsoleWrite WriteConsoleText(std::string_view text);

// Reads the system clock as a UTC file time, and the offset of local time from UTC in force at
// that instant (POSIX: tm_gmtoff of localtime_r; Windows: the bias FileTimeToLocalFileTime
// applies now). Cannot fail.
ClockReading ReadClock();

}  // namespace kestrove::platform::internal
