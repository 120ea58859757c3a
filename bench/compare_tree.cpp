// Kestrove -r against GNU find and tmpreaper on the same trees (POSIX build).
//
// Generates a tree of DIRS directories of FILES empty *.log files each (under /dev/shm when
// present), half of them under a day old and half 2.5 to 60 days old, and times in each round,
// each on its own identical copy:
//   kestrove   kestrove -r -a=1 -p=*.log -v=0 -D=TREE   (directory scope)
//   find       find TREE -name '*.log' -type f -mtime +1 -delete
//   tmpreaper  tmpreaper --mtime 1d TREE
// and prints the medians and the median of the per-round ratios. Then the peak resident memory
// of a directory-scope fake run over 2,000 directories of 100 files against one over 200.
//
// Usage: kestrove_compare_tree PROGRAM [--dirs D] [--files F] [--rounds R]
//        (defaults: 10000 directories of 100 files, 3 rounds)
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
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/testing.h"

extern char** environ;

namespace {

namespace testing = kestrove::platform::testing;

struct Run {
  double Seconds = 0;
  long MaxRssKiB = 0;
  int ExitCode = -1;
};

// Runs `argv` with standard output sent to /dev/null; returns its wall time and peak memory.
Run Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::perror(args[0]);
    std::exit(2);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  Run run;
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.MaxRssKiB = usage.ru_maxrss;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

void MakeDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0755) != 0) {
    std::perror(dir.c_str());
    std::exit(2);
  }
}

// Fills `root` (created) with `dirs` directories of `files` *.log files; the same seed gives the
// same tree.
void MakeTree(const std::string& root, size_t dirs, size_t files, unsigned seed) {
  testing::RemoveTree(root);
  MakeDir(root);
  std::mt19937_64 random(seed);
  const std::time_t now = std::time(nullptr);
  for (size_t d = 0; d < dirs; ++d) {
    const std::string dir = root + "/host-" + std::to_string(d);
    MakeDir(dir);
    for (size_t i = 0; i < files; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/%016llx-%zu.log",
                    static_cast<unsigned long long>(random()), i);
      const std::string path = dir + name;
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) {
        std::perror(path.c_str());
        std::exit(2);
      }
      close(fd);
      const double days = (random() & 1) ? std::uniform_real_distribution<double>(0, 0.9)(random)
                                         : std::uniform_real_distribution<double>(2.5, 60)(random);
      struct timespec times[2];
      times[0].tv_sec = times[1].tv_sec = now - static_cast<std::time_t>(days * 86400);
      times[0].tv_nsec = times[1].tv_nsec = 0;
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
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
    std::fprintf(stderr, "usage: %s PROGRAM [--dirs D] [--files F] [--rounds R]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  size_t dirs = 10000;
  size_t files = 100;
  int rounds = 3;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const long value = std::atol(argv[i + 1]);
    if (option == "--dirs") dirs = static_cast<size_t>(value);
    if (option == "--files") files = static_cast<size_t>(value);
    if (option == "--rounds") rounds = static_cast<int>(value);
  }
  const std::string base = ScratchBase() + "/kestrove-tree-bench-" + std::to_string(getpid());
  MakeDir(base);
  const std::string tree = base + "/tree";

  std::vector<double> kestrove, find, reaper, findRatio, reaperRatio;
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = 7 + static_cast<unsigned>(round);
    MakeTree(tree, dirs, files, seed);
    const Run k = Spawn({program, "-r", "-a=1", "-p=*.log", "-v=0", "-D=" + tree});
    MakeTree(tree, dirs, files, seed);
    const Run f = Spawn({"find", tree, "-name", "*.log", "-type", "f", "-mtime", "+1", "-delete"});
    MakeTree(tree, dirs, files, seed);
    const Run t = Spawn({"/usr/sbin/tmpreaper", "--mtime", "1d", tree});
    if (k.ExitCode != 0 || f.ExitCode != 0 || t.ExitCode != 0) {
      std::fprintf(stderr, "a run failed: kestrove %d, find %d, tmpreaper %d\n", k.ExitCode,
                   f.ExitCode, t.ExitCode);
    }
    kestrove.push_back(k.Seconds);
    find.push_back(f.Seconds);
    reaper.push_back(t.Seconds);
    findRatio.push_back(k.Seconds / f.Seconds);
    reaperRatio.push_back(k.Seconds / t.Seconds);
    std::printf("round %d: kestrove %.3f s, find %.3f s, tmpreaper %.3f s\n", round + 1, k.Seconds,
                f.Seconds, t.Seconds);
  }
  std::printf("%zu directories of %zu files, deleting (median of %d rounds):\n", dirs, files,
              rounds);
  std::printf("  kestrove -r / find:      %.2f (%.3f s against %.3f s; median ratio %.2f)\n",
              Median(kestrove) / Median(find), Median(kestrove), Median(find), Median(findRatio));
  std::printf("  kestrove -r / tmpreaper: %.2f (%.3f s against %.3f s; median ratio %.2f)\n",
              Median(kestrove) / Median(reaper), Median(kestrove), Median(reaper),
              Median(reaperRatio));

  // Peak memory of a directory-scope fake run: it holds one directory's list at a time.
  long peak[2] = {0, 0};
  const size_t counts[2] = {200, 2000};
  for (int i = 0; i < 2; ++i) {
    MakeTree(tree, counts[i], 100, 99);
    peak[i] = Spawn({program, "-r", "-f", "-a=1", "-p=*.log", "-v=0", "-D=" + tree}).MaxRssKiB;
  }
  std::printf(
      "peak memory, directory-scope fake run: %ld KiB over 2000 directories, %ld KiB over "
      "200 (ratio %.2f; the limit is 1.5 x + 2 MiB = %ld KiB)\n",
      peak[1], peak[0], static_cast<double>(peak[1]) / static_cast<double>(peak[0]),
      peak[0] * 3 / 2 + 2048);
  testing::RemoveTree(base);
  return 0;
}
