// The Windows command-line rule, as a pure function shared by both builds.
#include "platform/platform.h"

namespace kestrove::platform {
namespace {

constexpr NativeChar kQuote = NativeChar('"');

bool IsSeparator(NativeChar c) {
  return c == NativeChar(' ') || c == NativeChar('\t');
}

}  // namespace

SplitLine SplitCommandLine(NativeStringView commandLine) {
  SplitLine line;
  size_t at = 0;
  while (at < commandLine.size() && IsSeparator(commandLine[at])) ++at;
  // A quoted program name ends at its closing quote, as Windows reads it to start the program;
  // whatever touches that quote would otherwise join argument 0 and be lost.
  if (at < commandLine.size() && commandLine[at] == kQuote) {
    const size_t close = commandLine.find(kQuote, at + 1);
    if (close != NativeStringView::npos) {
      line.Arguments.emplace_back(commandLine.substr(at + 1, close - at - 1));
      at = close + 1;
      const size_t glued = at;
      while (at < commandLine.size() && !IsSeparator(commandLine[at])) ++at;
      if (at > glued) {
        line.Fault = CommandLineFault::kJoinedToProgramName;
        line.FaultText.assign(commandLine.substr(glued, at - glued));
      }
    }
  }
  NativeString current;
  // An argument exists once any character of it, a quote included, has been met; so "" counts.
  bool inArgument = false;
  bool quoted = false;
  for (; at < commandLine.size(); ++at) {
    const NativeChar c = commandLine[at];
    if (c == kQuote) {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && IsSeparator(c)) {
      if (inArgument) line.Arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (quoted) {
    if (line.Fault == CommandLineFault::kNone) {
      line.Fault = CommandLineFault::kUnclosedQuote;
      line.FaultText = std::move(current);
    }
  } else if (inArgument) {
    line.Arguments.push_back(std::move(current));
  }
  return line;
}

}  // namespace kestrove::platform
