// Kestrove against GNU find on the same trees (POSIX build).
//
// Generates a directory of empty *.log files with random names and random ages (under /dev/shm
// when present), then runs the built program and `find DIR -maxdepth 1 -name '*.log' -type f
// -mtime +1 -delete` alternately, each on its own identical copy of the tree, and prints the
// median of the rounds:
//   delete      deleting at -v=0: Kestrove time / find time
//   tmpreaper   the same against `tmpreaper --mtime 1d DIR`, which checks each file before it
//               unlinks it
//   fake        a fake run (-f -v=0) on the large tree against one ten times smaller
//   verbose     the default -v=1 with standard output sent to a file, against -v=0
//   logfile     the same lines appended to a log file (opened and closed for every line)
//   json        a fake run at the default -v=1 with --json against the same run writing text,
//               standard output sent to a file (the two alternate which goes first)
//   patterns    a fake run with the 100 patterns app-00* ... app-99* against one with *.log, on a
//               tree of app-NNNNNN-*.log names (one enumeration serves all patterns)
//   excludes    a fake run on a tree a tenth of the size with a conffile of 100,000 exclude names
//               that match nothing, against the same run without it
//   conffile    a conffile of 16 MiB of short exclude lines: peak RSS and time of a fake run on
//               an empty directory
//   memory      peak resident memory per listed file of a fake run and of a deleting run on the
//               largest tree
// Ages are either under one day or over two and a half, so that "older than 1 day" (Kestrove
// -a=1) and "-mtime +1" (find: two whole days) select the same files.
//
// Timings on tmpfs swing by 20% and more from run to run on a shared machine, so the deleting
// comparison also reports the median of the per-round ratios, and the default takes 9 rounds.
//
// Usage: kestrove_compare_find PROGRAM [--files N] [--rounds R] [--memory-files M]
//        (defaults: 200000 files, 9 rounds, 1000000 files for the memory figure)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/testing.h"

extern char** environ;

namespace {

namespace testing = kestrove::platform::testing;

struct Run {
  double Seconds = 0;
  double CpuSeconds = 0;  // user + kernel
  long MaxRssKiB = 0;
  int ExitCode = -1;
};

// Runs `argv` with standard output sent to `outPath`, and returns its wall time and peak memory.
Run Spawn(const std::vector<std::string>& argv, const std::string& outPath) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  Run run;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::perror(args[0]);
    std::exit(2);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.MaxRssKiB = usage.ru_maxrss;
  run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// Fills `dir` (created) with `count` *.log files; the same seed gives the same tree. With `app`,
// the names are app-NNNNNN-HEX.log (NNNNNN counts the files), for patterns such as app-42*.
void MakeTree(const std::string& dir, size_t count, unsigned seed, bool app = false) {
  testing::RemoveTree(dir);
  if (mkdir(dir.c_str(), 0755) != 0) {
    std::perror(dir.c_str());
    std::exit(2);
  }
  std::mt19937_64 random(seed);
  const std::time_t now = std::time(nullptr);
  for (size_t i = 0; i < count; ++i) {
    char name[64];
    if (app) {
      std::snprintf(name, sizeof name, "/app-%06zu-%016llx.log", i,
                    static_cast<unsigned long long>(random()));
    } else {
      std::snprintf(name, sizeof name, "/%016llx-%zu.log",
                    static_cast<unsigned long long>(random()), i);
    }
    const std::string path = dir + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      std::perror(path.c_str());
      std::exit(2);
    }
    close(fd);
    // Half the files are young (under a day), half old (2.5 to 60 days).
    const double days = (random() & 1) ? std::uniform_real_distribution<double>(0, 0.9)(random)
                                       : std::uniform_real_distribution<double>(2.5, 60)(random);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = now - static_cast<std::time_t>(days * 86400);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string ScratchBase() {
  struct stat st {};
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [--files N] [--rounds R] [--memory-files M]\n",
                 argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  size_t files = 200000;
  size_t memoryFiles = 1000000;
  int rounds = 9;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--files") files = std::strtoul(argv[i + 1], nullptr, 10);
    if (flag == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (flag == "--memory-files") memoryFiles = std::strtoul(argv[i + 1], nullptr, 10);
  }
  const std::string base = ScratchBase() + "/kestrove-compare-" + std::to_string(getpid());
  mkdir(base.c_str(), 0755);
  const std::string dir = base + "/tree";
  const std::string out = base + "/stdout.txt";
  const std::string log = base + "/run.log";
  const unsigned seed = 20261216;

  auto kestrove = [&](const std::string& tree, std::vector<std::string> extra) {
    std::vector<std::string> args = {program, "-D=" + tree, "-p=*.log", "-a=1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const std::vector<std::string> find = {"find",  dir, "-maxdepth", "1",  "-name",  "*.log",
                                         "-type", "f", "-mtime",    "+1", "-delete"};
  const std::vector<std::string> tmpreaper = {"/usr/sbin/tmpreaper", "--mtime", "1d", dir};
  // 100,000 exclude names of the tree's shape that match none of its files.
  const std::string excludes = base + "/excludes.conf";
  {
    std::FILE* conf = std::fopen(excludes.c_str(), "w");
    for (int i = 0; i < 100000; ++i) std::fprintf(conf, "-x=%016x-none-%d.log\n", i * 7919, i);
    std::fclose(conf);
  }

  std::vector<double> kestroveDelete, findDelete, fakeLarge, fakeSmall, verbose, logFile;
  std::vector<double> hundredPatterns, onePattern, reaperDelete, withExcludes, withoutExcludes;
  std::vector<double> textLines, jsonLines;
  std::vector<std::string> hundred = {program, "-D=" + dir, "-a=1", "-f", "-v=0"};
  for (int i = 0; i < 100; ++i) {
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "-p=app-%02d*", i);
    hundred.push_back(pattern);
  }
  std::vector<double> kestroveCpu, findCpu;
  // Each measurement gets a fresh copy of the tree. The order of the measurements rotates from
  // round to round, so that none always follows the same predecessor (tmpfs timings depend on
  // what the kernel did just before).
  const std::vector<std::function<void()>> measurements = {
      [&] {
        MakeTree(dir, files, seed);
        const Run run = Spawn(kestrove(dir, {"-v=0"}), out);
        kestroveDelete.push_back(run.Seconds);
        kestroveCpu.push_back(run.CpuSeconds);
      },
      [&] {
        MakeTree(dir, files, seed);
        const Run run = Spawn(find, out);
        findDelete.push_back(run.Seconds);
        findCpu.push_back(run.CpuSeconds);
      },
      [&] {
        MakeTree(dir, files, seed);
        verbose.push_back(Spawn(kestrove(dir, {}), out).Seconds);
      },
      [&] {
        MakeTree(dir, files, seed);
        testing::RemoveTree(log);
        logFile.push_back(Spawn(kestrove(dir, {"-l=" + log}), out).Seconds);
      },
      [&] {
        MakeTree(dir, files, seed);
        fakeLarge.push_back(Spawn(kestrove(dir, {"-f", "-v=0"}), out).Seconds);
      },
      [&] {
        MakeTree(dir, files / 10, seed);
        fakeSmall.push_back(Spawn(kestrove(dir, {"-f", "-v=0"}), out).Seconds);
        withExcludes.push_back(Spawn(kestrove(dir, {"-f", "-v=0", "-c=" + excludes}), out).Seconds);
        withoutExcludes.push_back(Spawn(kestrove(dir, {"-f", "-v=0"}), out).Seconds);
      },
      [&] {
        MakeTree(dir, files, seed);
        reaperDelete.push_back(Spawn(tmpreaper, out).Seconds);
      },
      [&] {
        MakeTree(dir, files, seed);
        const bool jsonFirst = textLines.size() % 2 == 1;
        if (jsonFirst) jsonLines.push_back(Spawn(kestrove(dir, {"-f", "--json"}), out).Seconds);
        textLines.push_back(Spawn(kestrove(dir, {"-f"}), out).Seconds);
        if (!jsonFirst) jsonLines.push_back(Spawn(kestrove(dir, {"-f", "--json"}), out).Seconds);
      },
      [&] {
        MakeTree(dir, files, seed, true);
        hundredPatterns.push_back(Spawn(hundred, out).Seconds);
        onePattern.push_back(Spawn(kestrove(dir, {"-f", "-v=0"}), out).Seconds);
      },
  };
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < measurements.size(); ++i) {
      measurements[(i + static_cast<size_t>(round)) % measurements.size()]();
    }
  }

  const double kDelete = Median(kestroveDelete);
  const double fDelete = Median(findDelete);
  std::printf("files %zu, rounds %d, medians; trees under %s\n", files, rounds, base.c_str());
  std::printf("delete -v=0      kestrove %.3f s   find %.3f s   ratio %.3f  (goal <= 1.10)\n",
              kDelete, fDelete, kDelete / fDelete);
  std::vector<double> roundRatios;
  for (size_t i = 0; i < kestroveDelete.size(); ++i) {
    roundRatios.push_back(kestroveDelete[i] / findDelete[i]);
  }
  std::printf("  per round        median ratio %.3f, lowest %.3f, highest %.3f\n",
              Median(roundRatios), *std::min_element(roundRatios.begin(), roundRatios.end()),
              *std::max_element(roundRatios.begin(), roundRatios.end()));
  std::printf("  cpu (user+sys)  kestrove %.3f s   find %.3f s   ratio %.3f\n", Median(kestroveCpu),
              Median(findCpu), Median(kestroveCpu) / Median(findCpu));
  std::printf("tmpreaper        %.3f s   kestrove / tmpreaper %.3f  (goal <= 1.00)\n",
              Median(reaperDelete), kDelete / Median(reaperDelete));
  std::printf("fake -f -v=0     %zu files %.3f s   %zu files %.3f s   ratio %.2f  (goal <= 11)\n",
              files, Median(fakeLarge), files / 10, Median(fakeSmall),
              Median(fakeLarge) / Median(fakeSmall));
  std::printf("delete -v=1 > file %.3f s   ratio to -v=0 %.3f  (goal <= 1.15)\n", Median(verbose),
              Median(verbose) / kDelete);
  std::printf(
      "delete -l=FILE   %.3f s   ratio to -v=0 %.3f  (a log file is opened and closed "
      "for every line)\n",
      Median(logFile), Median(logFile) / kDelete);
  std::printf("json -f -v=1 > file  --json %.3f s   text %.3f s   ratio %.2f  (goal <= 1.3)\n",
              Median(jsonLines), Median(textLines), Median(jsonLines) / Median(textLines));

  std::printf("patterns -f -v=0  100 patterns %.3f s   *.log %.3f s   ratio %.2f  (goal <= 1.5)\n",
              Median(hundredPatterns), Median(onePattern),
              Median(hundredPatterns) / Median(onePattern));

  std::printf(
      "excludes -f -v=0  %zu files, 100,000 excludes %.3f s   none %.3f s   ratio %.2f  "
      "(goal <= 2.0)\n",
      files / 10, Median(withExcludes), Median(withoutExcludes),
      Median(withExcludes) / Median(withoutExcludes));

  {
    // Short exclude lines up to 16 MiB, the most one conffile may hold.
    const std::string big = base + "/big.conf";
    std::FILE* conf = std::fopen(big.c_str(), "w");
    size_t bytes = 0;
    size_t lines = 0;
    while (true) {
      char line[32];
      const int length = std::snprintf(line, sizeof line, "-x=%zx\n", lines);
      if (bytes + static_cast<size_t>(length) > (size_t{16} << 20)) break;
      std::fputs(line, conf);
      bytes += static_cast<size_t>(length);
      ++lines;
    }
    std::fclose(conf);
    MakeTree(dir, 0, seed);
    const Run run = Spawn(kestrove(dir, {"-f", "-v=0", "-c=" + big}), out);
    std::printf(
        "conffile         16 MiB, %zu exclude lines: peak RSS %ld KiB (%.0f MiB), %.2f s, "
        "exit %d  (goal <= 256 MiB)\n",
        lines, run.MaxRssKiB, static_cast<double>(run.MaxRssKiB) / 1024.0, run.Seconds,
        run.ExitCode);
  }

  if (memoryFiles > 0) {
    MakeTree(dir, 0, seed);
    const Run empty = Spawn(kestrove(dir, {"-f", "-v=0"}), out);
    MakeTree(dir, memoryFiles, seed);
    const Run full = Spawn(kestrove(dir, {"-f", "-v=0"}), out);
    const auto listed = static_cast<double>(memoryFiles);
    const double perFile = static_cast<double>(full.MaxRssKiB) * 1024.0 / listed;
    const double aboveEmpty =
        static_cast<double>(full.MaxRssKiB - empty.MaxRssKiB) * 1024.0 / listed;
    std::printf(
        "memory           %zu files: peak RSS %ld KiB, %.1f bytes per listed file "
        "(%.1f above an empty run's %ld KiB)  (goal <= 150)\n",
        memoryFiles, full.MaxRssKiB, perFile, aboveEmpty, empty.MaxRssKiB);
    // A deleting run also holds, while it removes, a record for each file that goes.
    const Run deleting = Spawn(kestrove(dir, {"-v=0"}), out);
    std::printf("  deleting run    peak RSS %ld KiB, %.1f bytes per listed file\n",
                deleting.MaxRssKiB, static_cast<double>(deleting.MaxRssKiB) * 1024.0 / listed);
  }
  testing::RemoveTree(base);
  return 0;
}
