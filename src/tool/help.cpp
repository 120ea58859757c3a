/*
 * Writes the version and help texts to a caller-given text sink, one call per line, each line
 * ending with the platform's line end. The help is built from the option set itself: each option's
 * own help line is word-wrapped in the set's order, and the closing example takes its option names
 * from the set by ID, so it shows the names the options really carry. WriteHelp starts with
 * WriteVersion's three lines.
 */
#include "tool/help.h"

#include "platform/platform.h"
#include "support/paths.h"
#include "support/text.h"
#include "tool/kestrove_lib.h"
#include "tool/tool_options.h"
#include "tool/version.h"

namespace kestrove {
namespace {

// The wrap width of every wrapped paragraph of the help.
constexpr std::uint8_t kHelpWidth = 79;

constexpr std::string_view kDescription =
    "Delete all files matching the given pattern and the age, but keep at least the given number "
    "of youngest files.";

// The example directory of the help, in the form the platform's paths take.
constexpr std::string_view kExampleDirectory =
    platform::kWindowsPaths ? "D:\\My Apps\\Log\\" : "/var/log/my app/";

// Appends platform::kLineEnd so that each call to out receives one whole line; empty text gives an
// empty line.
void WriteLine(const TTextOut& out, std::string_view text) {
  std::string line(text);
  line += platform::kLineEnd;
  out(line);
}

// Returns the display name of the option with `id`, or an empty string when the set has none, so
// the example line is still written, only with a gap.
std::string ExampleName(const TOptions& options, std::uint8_t id) {
  const TOptionBasic* option = options.GetByID(id);
  return option ? option->DisplayName(true) : std::string();
}

}  // namespace

void WriteVersion(const TTextOut& out) {
  WriteLine(out, "Kestrove " + VersionText(version::kMajor, version::kMinor, version::kRelease,
                                           version::kBeta));
  WriteLine(out, "Release date " + WordToShortStr(version::kReleaseYear) + "-" +
                     ByteToShortStr(version::kReleaseMonth) + "-" +
                     ByteToShortStr(version::kReleaseDay));
  WriteLine(out, version::kCopyright);
}

void WriteHelp(const TOptions& options, const std::string& programPath, const TTextOut& out) {
  const std::string program = LastPathComponent(programPath);
  WriteVersion(out);
  WriteLine(out, WordWrap(kDescription, "", 0, kHelpWidth));
  WriteLine(out, "Syntax: " + program + " <pattern option> [other options]");
  WriteLine(out, "Possible options:");
  // One wrapped entry per option, with the "  " prefix.
  for (size_t i = 0; i < options.Count(); ++i) {
    WriteLine(out, WordWrap(options.Get(i).HelpLine(), "  ", 1, kHelpWidth));
  }
  WriteLine(out, "");
  WriteLine(out, std::string("Home page: <") + version::kHomePage + ">");
  WriteLine(out, "");
  WriteLine(out, "Example:");
  WriteLine(
      out, WordWrap("To delete all files *.log and *.log.bz2 in " + std::string(kExampleDirectory) +
                        " older than 90 days but keep at least the three youngest, use:",
                    "", 0, kHelpWidth));
  // The directory value is quoted because kExampleDirectory holds a space on both platforms.
  WriteLine(out, program + " \"" + ExampleName(options, idDirectory) + "=" +
                     std::string(kExampleDirectory) + "\" " + ExampleName(options, idPattern) +
                     "=*.log " + ExampleName(options, idAgeMin) + "=90 " +
                     ExampleName(options, idPattern) + "=*.log.bz2 " +
                     ExampleName(options, idKeep) + "=3");
}

}  // namespace kestrove
