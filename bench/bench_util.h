// Small helpers the benchmarks share.
#pragma once

#include <fstream>
#include <string>

namespace kestrove::bench {

// Reads a "Name:   123 kB" field of /proc/self/status (VmHWM, the peak resident set, for
// example). Returns the number of KiB, or 0 when the field or the file is not there.
inline long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

}  // namespace kestrove::bench
