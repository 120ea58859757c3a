// Fuzzes the configuration-file reader and parse. The input holds up to four files separated by
// NUL bytes: the first is the default configuration file next to the program, the others are
// f1.conf to f3.conf beside it, which the first (and each other) may name with the conffile
// option, so nesting and the refusal of a file read twice are reached. The files live in a
// private scratch directory; the logger keeps standard output and log files in memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/testing.h"
#include "tool/tool_options.h"

namespace {

using namespace kestrove;

constexpr size_t kFiles = 4;

const platform::NativeString& ScratchDirectory() {
  static const platform::NativeString dir = platform::testing::MakeScratchDirectory();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const platform::NativeString& dir = ScratchDirectory();
  const std::vector<std::string> texts = fuzz::SplitInput(data, size, '\0');
  if (texts.size() > kFiles) return 0;
  for (const std::string& text : texts) {
    if (fuzz::NamesSpecialFiles(text)) return 0;
  }
  for (size_t i = 0; i < kFiles; ++i) {
    const std::string name = i == 0 ? "kestrove.conf" : "f" + std::to_string(i) + ".conf";
    platform::testing::WriteTextFile(dir + platform::ToNative(name),
                                     i < texts.size() ? texts[i] : std::string());
  }

  fuzz::HarnessLogger logger;
  TConfFileNames confFileNames;
  TOptionsKestrove options('-', "--", 1, logger);
  TToolContext context{logger,
                       confFileNames,
                       platform::FromNative(dir) + "kestrove",
                       {},
                       [&logger](std::string_view text) { logger.Keep(text); }};
  try {
    DefineToolOptions(options, context);
    ParseToolOptions(options, context);
    if (logger.Verbose >= 3) DumpToolOptions(options, context);
  } catch (const fuzz::HarnessExit&) {
    // Help, version or an option error: the program would end here.
  }
  return 0;
}
