// Test helpers on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ftw.h>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/posix/scan.h"
#include "platform/posix/uring.h"
#include "platform/testing.h"

extern char** environ;

namespace kestrove::platform::testing {
namespace {

// Callback for nftw in RemoveTree; a nonzero result from remove stops the walk at the first entry
// that cannot be deleted.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

}  // namespace

// Counts 100-nanosecond ticks from an epoch 11644473600 seconds before the Unix epoch; e.g. tv_sec
// 0 and tv_nsec 250 give 116444736000000000 + 2, the leftover 50 ns being dropped.
FileTime FileTimeNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<FileTime>(ts.tv_sec) + 11644473600ULL) * 10000000ULL +
         static_cast<FileTime>(ts.tv_nsec / 100);
}

// Creates kestrove-test- plus six mkdtemp characters under `parent`, or under TMPDIR (/tmp when
// unset or empty) if `parent` is empty; returns it with a trailing '/' so names can be appended,
// or an empty string on failure.
NativeString MakeScratchDirectory(const NativeString& parent) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = parent.empty() ? std::string(tmp && *tmp ? tmp : "/tmp") : parent;
  if (pattern.back() != '/') pattern += '/';
  pattern += "kestrove-test-XXXXXX";
  if (!mkdtemp(pattern.data())) return NativeString();
  return pattern + "/";
}

bool RemoveTree(const NativeString& dir) {
  if (dir.empty()) return false;
  // FTW_DEPTH visits a directory's contents before the directory, so it is empty when removed;
  // FTW_PHYS removes symlinks instead of following them; 16 caps the descriptors nftw keeps open.
  return nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool WriteTextFile(const NativeString& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // One write call only; a short write counts as failure and is not retried.
  const bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // close runs even after a failed write, so the descriptor is not leaked, and a close error also
  // fails the call.
  return close(fd) == 0 && ok;
}

int RemoveFile(const NativeString& path) {
  // Returns the errno itself so tests can tell a missing file (ENOENT) from other failures.
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

bool RenameFile(const NativeString& from, const NativeString& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

std::string ReadTextFile(const NativeString& path) {
  std::string out;
  int error = 0;
  // size_t(-1) is the largest size, so no limit applies; the error code is dropped and callers see
  // only the text.
  ReadRegularFile(path, static_cast<std::size_t>(-1), &out, &error);
  return out;
}

bool MakeDirectory(const NativeString& path) {
  return mkdir(path.c_str(), 0755) == 0;
}

bool SetLastWriteTime(const NativeString& path, FileTime time) {
  // Inverse of FileTimeNow: the constant is that epoch offset in ticks; only the modification time
  // in times[1] changes, on the link itself.
  const long long unixTicks = static_cast<long long>(time) - 116444736000000000LL;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  long long seconds = unixTicks / 10000000;
  long long rest = unixTicks % 10000000;
  // Division truncates toward zero, so times before the Unix epoch leave a negative remainder;
  // borrowing a second fixes it, e.g. unixTicks -1 gives seconds -1 and tv_nsec 999999900.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(rest * 100);
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Returns true only when lstat reads back exactly the second that was set, so a file system that
// clamps or rejects such a time yields false.
bool SetLastWriteTimeBeyondFileTimes(const NativeString& path) {
  constexpr time_t kYear60056 = 1833029933771;
  struct timespec times[2] = {{0, UTIME_OMIT}, {kYear60056, 0}};
  struct stat st {};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 &&
         lstat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == kYear60056;
}

bool SetLastWriteTimeSeconds(const NativeString& path, std::int64_t seconds) {
  // Values beyond time_t would be cut by the cast, so they fail up front.
  if (seconds > std::numeric_limits<time_t>::max()) return false;
  const auto time = static_cast<time_t>(seconds);
  struct timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
  struct stat st {};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 &&
         lstat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == time;
}

// On any failure handle_ stays -1, which makes Opened return false.
OpenWatch::OpenWatch(const NativeString& path) {
  handle_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (handle_ >= 0 && inotify_add_watch(handle_, path.c_str(), IN_OPEN) < 0) {
    close(handle_);
    handle_ = -1;
  }
}

OpenWatch::~OpenWatch() {
  if (handle_ >= 0) close(handle_);
}

// Drains every queued event until the non-blocking read fails, and reports whether any was an
// open; events are consumed, so a later call sees only newer opens.
bool OpenWatch::Opened() {
  if (handle_ < 0) return false;
  bool opened = false;
  alignas(struct inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(handle_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) opened = true;
      // Each record is the fixed header followed by event->len bytes of name.
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
  return opened;
}

FifoReader::FifoReader(const NativeString& path) {
  // O_NONBLOCK lets a FIFO be opened for reading without waiting for a writer.
  handle_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FifoReader::~FifoReader() {
  if (handle_ >= 0) close(handle_);
}

bool MakeFifo(const NativeString& path) {
  return mkfifo(path.c_str(), 0644) == 0;
}

bool MakeSocket(const NativeString& path) {
  struct sockaddr_un address {};
  // The >= test leaves room for the terminating NUL that memcpy copies.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The socket file stays after the descriptor is closed, as a stale daemon's socket does.
  const bool ok = bind(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

bool PathExists(const NativeString& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool SetReadOnly(const NativeString& path, bool readOnly) {
  return chmod(path.c_str(), readOnly ? 0444 : 0644) == 0;
}

bool SetOwner(const NativeString& path, unsigned user, unsigned group) {
  return lchown(path.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0;
}

bool MakeSymlink(const NativeString& target, const NativeString& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool MakeHardLink(const NativeString& target, const NativeString& link) {
  return ::link(target.c_str(), link.c_str()) == 0;
}

NativeString CurrentDirectory() {
  // A null buffer with size 0 makes getcwd allocate one, freed below; on failure the result is
  // empty.
  char* cwd = getcwd(nullptr, 0);
  std::string result = cwd ? cwd : "";
  std::free(cwd);
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

bool ChangeDirectory(const NativeString& dir) {
  return chdir(dir.c_str()) == 0;
}

// Owns one descriptor and closes it once, since copying is deleted; HeldFile leaves held_ empty
// when open fails.
struct HeldFile::Held {
  explicit Held(int fd) : Fd(fd) {}
  ~Held() { close(Fd); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int Fd;
};

HeldFile::HeldFile(const NativeString& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) held_ = std::make_unique<Held>(fd);
}

HeldFile::~HeldFile() = default;

namespace {

// Starts `program` as RunProcess does, with standard output and standard error on one pipe.
// Returns whether it started; then *pid is the child and *readEnd the pipe's read end, which the
// caller closes.
bool SpawnWithPipe(const NativeString& program, const std::vector<std::string>& args,
                   const NativeString& workDir, const std::vector<std::string>& extraEnv,
                   pid_t* pid, int* readEnd) {
  int pipefd[2];
  // O_CLOEXEC keeps both ends out of the child; the dup2 actions give it flag-free copies on
  // descriptors 1 and 2.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return false;

  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const std::string& entry : extraEnv) {
    // The name keeps its '=', so "LANG=C" removes an inherited "LANG=..." but not "LANGUAGE=...",
    // then is appended.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (auto it = envStrings.begin(); it != envStrings.end();) {
      it = it->compare(0, name.size(), name) == 0 ? envStrings.erase(it) : it + 1;
    }
    envStrings.push_back(entry);
  }
  std::vector<char*> envp;
  envp.reserve(envStrings.size() + 1);
  // These pointers refer into envStrings and argStrings, which must stay untouched until
  // posix_spawn has run.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings;
  argStrings.push_back(program);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argStrings.size() + 1);
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDERR_FILENO);
  // Standard input is /dev/null, so a child reading it sees end of file.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Run in workDir: a shell-free chdir through a tiny wrapper is not portable, so change the
  // parent's directory around the spawn instead.
  const NativeString previous = CurrentDirectory();
  if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[0]);
    close(pipefd[1]);
    return false;
  }
  // posix_spawn does not search PATH; a relative `program` resolves against workDir, the current
  // directory at this point.
  const int rc = posix_spawn(pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  if (!workDir.empty() && chdir(previous.c_str()) != 0) {
    // The tests cannot go on sensibly from another directory.
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read end would never reach end of file after the
  // child exits.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return false;
  }
  *readEnd = pipefd[0];
  return true;
}

// Reads `fd` to its end, appending to *out.
void ReadToEnd(int fd, std::string* out) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out->append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
}

// Waits for the child `pid` and returns its exit code, 128 + the signal when one ended it.
int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // E.g. a child ended by SIGKILL (9) yields 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProcessResult RunProcess(const NativeString& program, const std::vector<std::string>& args,
                         const NativeString& workDir, const std::vector<std::string>& extraEnv) {
  ProcessResult result;
  pid_t pid = -1;
  int readEnd = -1;
  if (!SpawnWithPipe(program, args, workDir, extraEnv, &pid, &readEnd)) return result;
  // Output is read fully before waiting: a child that fills the pipe would otherwise block while
  // the parent waits on it.
  ReadToEnd(readEnd, &result.Output);
  close(readEnd);
  result.ExitCode = WaitForChild(pid);
  return result;
}

PipedProcess::PipedProcess(const NativeString& program, const std::vector<std::string>& args,
                           const NativeString& workDir, const std::vector<std::string>& extraEnv) {
  pid_t pid = -1;
  int readEnd = -1;
  if (!SpawnWithPipe(program, args, workDir, extraEnv, &pid, &readEnd)) return;
  pid_ = pid;
  handle_ = readEnd;
}

PipedProcess::~PipedProcess() {
  // Killing and reaping first keeps the child from lingering after the object is gone.
  Kill();
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool PipedProcess::ReadLine(std::string* line) {
  if (handle_ < 0) return false;
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      // The line keeps its '\n'; text after it stays in pending_ for the next call.
      line->assign(pending_, 0, end + 1);
      pending_.erase(0, end + 1);
      return true;
    }
    char buffer[4096];
    const ssize_t n = read(static_cast<int>(handle_), buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // An unterminated last fragment stays in pending_, where ReadRest still returns it.
      return false;
    }
  }
}

int PipedProcess::Kill() {
  // Once reaped, pid_ is -1 and later calls return the stored code, so the destructor may call
  // Kill again.
  if (pid_ < 0) return exitCode_;
  // If the child already exited, the wait still reports its real exit code rather than 137.
  kill(static_cast<pid_t>(pid_), SIGKILL);
  exitCode_ = WaitForChild(static_cast<pid_t>(pid_));
  pid_ = -1;
  return exitCode_;
}

std::string PipedProcess::ReadRest() {
  std::string rest = std::move(pending_);
  // A moved-from string's value is unspecified, so this makes pending_ empty for certain.
  pending_.clear();
  if (handle_ >= 0) ReadToEnd(static_cast<int>(handle_), &rest);
  return rest;
}

int RunWithoutIoUring(const std::function<int()>& body) {
  // Flushing before fork keeps buffered output from being written by both processes.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Every system call but io_uring_setup passes; that one fails as on a kernel without it.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {};
    program.len = static_cast<unsigned short>(sizeof filter / sizeof filter[0]);
    program.filter = filter;
    // No-new-privileges must be set before an unprivileged process can install the filter; if
    // either step fails the child exits with 127.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(127);
    }
    const int result = body();
    std::fflush(nullptr);
    // _exit skips atexit handlers and destructors copied from the parent, hence the explicit
    // flush.
    _exit(result);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // The body's result comes back as an exit status (0 to 255); -1 means fork or waiting failed or
  // a signal ended the child.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// liburing's calls with one fault brought about on the real ring.
class FaultyUringCalls final : public posix::UringCalls {
 public:
  // `record` is updated by every call and must outlive the scan owning these calls.
  FaultyUringCalls(RingFault fault, RingRecord* record) : fault_(fault), record_(record) {}

  int Init(unsigned entries, io_uring* ring) override {
    // No ring is created; every setup fails as on a kernel without io_uring.
    if (fault_ == RingFault::kRefused) {
      ++record_->Faulted;
      return -ENOSYS;
    }
    const int result = UringCalls::Init(entries, ring);
    if (result == 0) ++record_->Rings;
    return result;
  }

  int Submit(io_uring* ring) override {
    // The calls queued since the last submission, not yet handed to the kernel.
    const unsigned queued = ring->sq.sqe_tail - ring->sq.sqe_head;
    // Marks the next completion as the first after this submission; kCallFails and
    // kCallUnsupported fault only that one.
    firstOfGroup_ = true;
    if (fault_ == RingFault::kSubmitRefused) {
      ++record_->Faulted;
      return -EAGAIN;
    }
    if (fault_ == RingFault::kSubmitsPart && queued > 1) {
      // The second half is withdrawn before the kernel sees it, as calls it did not take.
      ring->sq.sqe_tail -= queued - queued / 2;
      ++record_->Faulted;
    }
    const int taken = UringCalls::Submit(ring);
    if (taken > 0) record_->Taken += taken;
    return taken;
  }

  int Wait(io_uring* ring, std::uint64_t* userData, int* result) override {
    // Fires once, when exactly ten completions have been counted.
    if (fault_ == RingFault::kWaitFails && !waitFailed_ && record_->Completed == 10) {
      waitFailed_ = true;
      ++record_->Faulted;
      return -EIO;
    }
    const int waited = UringCalls::Wait(ring, userData, result);
    if (waited != 0) return waited;
    // After the failed wait, completions are counted in WaitedOut instead and are never faulted.
    if (waitFailed_) {
      ++record_->WaitedOut;
      return 0;
    }
    ++record_->Completed;
    const bool fails = fault_ == RingFault::kCallFails || fault_ == RingFault::kCallUnsupported;
    if (fails && firstOfGroup_) {
      *result = fault_ == RingFault::kCallFails ? -EIO : -EINVAL;
      ++record_->Faulted;
    }
    firstOfGroup_ = false;
    return 0;
  }

 private:
  RingFault fault_;
  RingRecord* record_;
  bool firstOfGroup_ = false;
  bool waitFailed_ = false;
};

}  // namespace

std::unique_ptr<DirectoryScan> OpenScanWithRingFault(const NativeString& dir, RingFault fault,
                                                     RingRecord* record, int* error) {
  return posix::OpenDirectoryScan(dir, std::make_unique<FaultyUringCalls>(fault, record), error);
}

int OpenHandleCount() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int count = 0;
  while (const struct dirent* entry = readdir(dir)) {
    // Skips "." and ".."; descriptor entries are named by digits.
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - 1;  // the descriptor of the listing itself
}

bool IsPrivileged() {
  // Only effective user id 0 counts, not capabilities held without it.
  return geteuid() == 0;
}

bool MountPrivately(const NativeString& from, const NativeString& at) {
  if (geteuid() != 0) return false;
  // Evaluated once per process: a private mount namespace with every mount made private keeps
  // later mounts from reaching the host; if it fails, every call returns false.
  static const bool privateNamespace =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (!privateNamespace) return false;
  // An empty `from` mounts a fresh 1 MiB tmpfs; otherwise `from` is bind-mounted at `at`.
  if (from.empty()) return mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") == 0;
  return mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool UnmountPrivately(const NativeString& at) {
  // MNT_DETACH detaches the mount even while files under it are open.
  return umount2(at.c_str(), MNT_DETACH) == 0;
}

NativeString FromHostPath(const std::string& path) {
  return path;
}

bool CopyFile(const NativeString& from, const NativeString& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (fstat(in, &st) != 0) {
    close(in);
    return false;
  }
  // 07777 keeps the permission, setuid, setgid and sticky bits; the umask may narrow them at
  // creation, which the fchmod below also undoes.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file (0) ends the copy successfully; a read error fails it, as does a failed or
    // zero-byte write.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // An existing target keeps its old mode through O_TRUNC; set the original's explicitly.
  ok = fchmod(out, st.st_mode & 07777) == 0 && ok;
  close(in);
  // close can report a delayed write error, so its result counts as well.
  return close(out) == 0 && ok;
}

}  // namespace kestrove::platform::testing
