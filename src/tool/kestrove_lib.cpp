/*
 * Ends the process through the logger on an option error, and builds the dotted version text.
 */
#include "tool/kestrove_lib.h"

#include "support/text.h"

namespace kestrove {

void TOptionsKestrove::Fail(const std::string& message, int exitCode) {
  logger_.LogLn(0, message);
  logger_.Exit(exitCode);
}

std::string VersionText(std::uint8_t major, std::uint8_t minor, std::uint8_t release,
                        std::uint8_t beta) {
  std::string text =
      ByteToShortStr(major) + "." + ByteToShortStr(minor) + "." + ByteToShortStr(release);
  // For example (1, 2, 0, 3) gives "1.2.0 Beta 3"; with beta 0 it gives "1.2.0".
  if (beta != 0) text += " Beta " + ByteToShortStr(beta);
  return text;
}

}  // namespace kestrove
