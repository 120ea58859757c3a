// The help and version texts. Both go straight to standard output, never through the logger, so
// they carry no time stamp, ignore the verbose level and never go to the log file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "options/options.h"

namespace kestrove {

using TTextOut = std::function<void(std::string_view text)>;

// Writes three lines: the program name and version, the release date, the copyright notice.
void WriteVersion(const TTextOut& out);

// Writes the complete help for `options`, naming the program by the last component of
// `programPath`.
void WriteHelp(const TOptions& options, const std::string& programPath, const TTextOut& out);

}  // namespace kestrove
