// Fuzzes the configuration-file reader and parse. The input starts with two bytes, then holds up
// to four files separated by NUL bytes: the first is the default configuration file next to the
// program, the others are f1.conf to f3.conf beside it, which the first (and each other) may name
// with the conffile option, so nesting and the refusal of a file read twice are reached.
//   byte 0, flags: 1 puts a UTF-8 byte-order mark before the first file, 2 a UTF-16 one before
//           f1.conf, 4 a NUL byte into the middle of f2.conf;
//   byte 1: the depth of a chain d1.conf -> d2.conf -> ... that the first file names at its end,
//           0 to 80 (past the nesting limit); the last link holds the text of f3.conf.
// The files live in a private scratch directory; the logger keeps standard output and log files
// in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "platform/testing.h"
#include "tool/tool_options.h"

namespace {

using namespace kestrove;

constexpr size_t kFiles = 4;
constexpr unsigned kMaxChain = 80;

const platform::NativeString& ScratchDirectory() {
  static const platform::NativeString dir = platform::testing::MakeScratchDirectory();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const platform::NativeString& dir = ScratchDirectory();
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const unsigned chain = data[1] % (kMaxChain + 1);
  std::vector<std::string> texts = fuzz::SplitInput(data + 2, size - 2, '\0');
  if (texts.size() > kFiles) return 0;
  for (const std::string& text : texts) {
    if (fuzz::NamesSpecialFiles(text)) return 0;
  }
  texts.resize(kFiles);
  if (flags & 1) texts[0].insert(0, "\xef\xbb\xbf");
  if (flags & 2) texts[1].insert(0, "\xff\xfe");
  if (flags & 4) texts[2].insert(texts[2].size() / 2, 1, '\0');
  const std::string tail = texts[3];
  if (chain > 0) texts[0] += "\n-c=d1.conf\n";
  for (size_t i = 0; i < kFiles; ++i) {
    const std::string name = i == 0 ? "kestrove.conf" : "f" + std::to_string(i) + ".conf";
    platform::testing::WriteTextFile(dir + platform::ToNative(name), texts[i]);
  }
  for (unsigned i = 1; i <= chain; ++i) {
    const std::string next = i < chain ? "-c=d" + std::to_string(i + 1) + ".conf\n" : tail;
    platform::testing::WriteTextFile(dir + platform::ToNative("d" + std::to_string(i) + ".conf"),
                                     next);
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
