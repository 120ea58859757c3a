// Benchmark of the directory scan and the cleanup run at scale.
//
// For each file count it fills a scratch directory (under /dev/shm when present) with empty
// files of random names and random ages between 0 and 60 days, then runs RunCleanup on it in a
// child process per measurement, so that each one starts with a fresh peak resident set:
//   fake  one pattern, fake mode: scan, sort and the deleting loop reporting each file;
//   twice two patterns that both match every file (the second scan finds only duplicates);
//   real  one pattern, real deletions (last, as it empties half the directory).
// It prints the time of each run with its user and kernel CPU seconds, the peak resident memory
// per listed file and the ratio of times between successive counts. "fake" and "twice" take the
// fastest of a few runs; "real" runs once. Build it as Release; it is not a test.
//
// Usage: kestrove_bench [COUNT...]            (default 10000 100000 1000000)
//        kestrove_bench --one MODE DIR        (one measurement; used by the above)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/logger.h"
#include "tool/cleanup_run.h"

namespace {

using kestrove::platform::NativeString;
namespace testing = kestrove::platform::testing;

using kestrove::bench::StatusKiB;

// The CPU seconds this process spent in user space and in the kernel, from /proc/self/stat
// (counted in the kernel's USER_HZ, which Linux fixes at 100 per second).
void CpuSeconds(double* user, double* system) {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i <= 13; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0;
  long stime = 0;
  fields >> utime >> stime;
  *user = static_cast<double>(utime) / 100.0;
  *system = static_cast<double>(stime) / 100.0;
}

std::string Base36(std::uint64_t value) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  return text;
}

// Creates `count` empty files "<number>-<4 to 12 random letters>.log", aged 0 to 60 days.
bool Generate(const NativeString& dir, int count) {
  std::mt19937_64 random(static_cast<std::uint64_t>(count));
  std::uniform_int_distribution<int> length(4, 12);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<std::uint64_t> age(0, 60 * testing::kTicksPerDay);
  const kestrove::platform::FileTime now = testing::FileTimeNow();
  for (int i = 0; i < count; ++i) {
    std::string name = Base36(static_cast<std::uint64_t>(i)) + "-";
    for (int n = length(random); n > 0; --n) name += static_cast<char>(letter(random));
    name += ".log";
    const NativeString path = dir + kestrove::platform::ToNative(name);
    if (!testing::WriteTextFile(path, "") || !testing::SetLastWriteTime(path, now - age(random))) {
      return false;
    }
  }
  return true;
}

// One measurement: prints "RESULT seconds peakKiB baseKiB lines".
int MeasureOne(const std::string& mode, const std::string& dir) {
  kestrove::TLogger logger(1, "");
  std::uint64_t lines = 0;
  logger.SetOutput([&lines](std::string_view) { ++lines; });
  kestrove::TCleanupSettings settings;
  settings.WorkDir = dir;
  settings.Patterns = {"*.log"};
  if (mode == "twice") settings.Patterns.push_back("*");
  settings.Age.Count = 30;
  settings.KeepCount = 100;
  settings.Fake = mode != "real";

  const long base = StatusKiB("VmRSS");
  double user0 = 0, system0 = 0, user1 = 0, system1 = 0;
  CpuSeconds(&user0, &system0);
  const auto start = std::chrono::steady_clock::now();
  const int code = kestrove::RunCleanup(settings, logger);
  const auto stop = std::chrono::steady_clock::now();
  CpuSeconds(&user1, &system1);
  const long peak = StatusKiB("VmHWM");
  std::printf("RESULT %.4f %ld %ld %llu %d %.2f %.2f\n",
              std::chrono::duration<double>(stop - start).count(), peak, base,
              static_cast<unsigned long long>(lines), code, user1 - user0, system1 - system0);
  return 0;
}

struct Result {
  double Seconds = 0;
  long PeakKiB = 0;
  long BaseKiB = 0;
  unsigned long long Lines = 0;
  double User = 0;
  double System = 0;
  bool Ok = false;
};

Result RunChild(const NativeString& self, const std::string& mode, const NativeString& dir) {
  Result result;
  const testing::ProcessResult child =
      testing::RunProcess(self, {"--one", mode, kestrove::platform::FromNative(dir)});
  const size_t at = child.Output.find("RESULT ");
  if (child.ExitCode != 0 || at == std::string::npos) {
    std::fprintf(stderr, "%s run failed: %s\n", mode.c_str(), child.Output.c_str());
    return result;
  }
  std::istringstream in(child.Output.substr(at + 7));
  int code = 0;
  in >> result.Seconds >> result.PeakKiB >> result.BaseKiB >> result.Lines >> code >> result.User >>
      result.System;
  result.Ok = static_cast<bool>(in) && code == 0;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--one") return MeasureOne(argv[2], argv[3]);

  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000, 1000000};

  const NativeString self = kestrove::platform::ToNative(kestrove::platform::ProgramPath(argv[0]));
  const std::vector<std::string> modes = {"fake", "twice", "real"};
  std::vector<std::vector<Result>> results(modes.size());
  for (int count : counts) {
    // The scratch directory lives in memory when it can, so the disk does not dominate.
    NativeString dir;
    if (kestrove::platform::DirExists("/dev/shm")) {
      dir = "/dev/shm/kestrove-bench-" + std::to_string(count) + "/";
      testing::RemoveTree(dir);
      if (!testing::MakeDirectory(dir)) dir.clear();
    }
    if (dir.empty()) dir = testing::MakeScratchDirectory();
    std::fprintf(stderr, "generating %d files in %s\n", count, dir.c_str());
    if (dir.empty() || !Generate(dir, count)) {
      std::fprintf(stderr, "cannot create the files\n");
      return 1;
    }
    // Runs that leave the files alone are repeated and the fastest counts: a shared machine
    // only ever adds time. The real run deletes, so it runs once.
    const int repeats = count >= 1000000 ? 2 : 3;
    for (size_t m = 0; m < modes.size(); ++m) {
      Result best;
      for (int r = 0; r < (modes[m] == "real" ? 1 : repeats); ++r) {
        const Result run = RunChild(self, modes[m], dir);
        if (!run.Ok) {
          best = run;
          break;
        }
        if (!best.Ok || run.Seconds < best.Seconds) best = run;
      }
      results[m].push_back(best);
    }
    testing::RemoveTree(dir);
  }

  std::printf("%-6s %9s %9s %10s %8s %8s %15s %17s\n", "mode", "files", "seconds", "x previous",
              "user s", "kernel s", "peak RSS/file B", "above base/file B");
  for (size_t m = 0; m < modes.size(); ++m) {
    for (size_t i = 0; i < counts.size(); ++i) {
      const Result& r = results[m][i];
      if (!r.Ok) {
        std::printf("%-6s %9d failed\n", modes[m].c_str(), counts[i]);
        continue;
      }
      char ratio[32] = "-";
      if (i > 0 && results[m][i - 1].Ok && results[m][i - 1].Seconds > 0) {
        std::snprintf(ratio, sizeof ratio, "%.2f", r.Seconds / results[m][i - 1].Seconds);
      }
      const double perFile = 1024.0 * static_cast<double>(r.PeakKiB) / counts[i];
      const double aboveBase = 1024.0 * static_cast<double>(r.PeakKiB - r.BaseKiB) / counts[i];
      std::printf("%-6s %9d %9.4f %10s %8.2f %8.2f %15.1f %17.1f\n", modes[m].c_str(), counts[i],
                  r.Seconds, ratio, r.User, r.System, perFile, aboveBase);
    }
  }
  return 0;
}
