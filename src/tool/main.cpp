// Program entry of Kestrove (placeholder until the option set exists: reports its version).
#include <string>

#include "platform/platform.h"
#include "tool/version.h"

int main() {
  using namespace kestrove;
  std::string line = "Kestrove " + std::to_string(version::kMajor) + "." +
                     std::to_string(version::kMinor) + "." + std::to_string(version::kRelease);
  line += platform::kLineEnd;
  platform::WriteStdout(line);
  platform::EndProcess(0);
}
