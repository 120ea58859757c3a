// The Windows command-line rule, as a pure function shared by both builds.
#include "platform/platform.h"

namespace kestrove::platform {

std::vector<NativeString> SplitCommandLine(NativeStringView commandLine) {
  std::vector<NativeString> arguments;
  NativeString current;
  // An argument exists once any character of it, a quote included, has been met; so "" counts.
  bool inArgument = false;
  bool quoted = false;
  for (const NativeChar c : commandLine) {
    if (c == NativeChar('"')) {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == NativeChar(' ') || c == NativeChar('\t'))) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace kestrove::platform
