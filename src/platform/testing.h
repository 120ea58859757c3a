// Operating-system helpers for the tests: scratch directories, files with chosen times, held
// files, links and child processes. Linked into test programs only, never into Kestrove.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kestrove::platform::testing {

// Returns the current time as a file time.
FileTime FileTimeNow();

// Number of file-time ticks in one day.
inline constexpr FileTime kTicksPerDay = 864000000000ULL;

// Creates a new empty directory under `parent` (empty: the system's temporary directory) and
// returns its full path with a trailing separator. Returns empty on failure.
NativeString MakeScratchDirectory(const NativeString& parent = NativeString());

// Removes a directory and everything below it (symbolic links themselves, never their targets).
// Returns whether everything was removed.
bool RemoveTree(const NativeString& dir);

// Creates (or truncates) the file `path` holding `content`. Returns success.
bool WriteTextFile(const NativeString& path, const std::string& content);

// Deletes the file `path` (a symbolic link itself). Returns 0 or the OS error number.
int RemoveFile(const NativeString& path);

// Renames `from` to `to`, replacing a file `to`. Returns success.
bool RenameFile(const NativeString& from, const NativeString& to);

// Reads the file `path`; returns empty when it cannot be read.
std::string ReadTextFile(const NativeString& path);

// Creates the directory `path`. Returns success.
bool MakeDirectory(const NativeString& path);

// Sets the last-write time of `path`. Returns success.
bool SetLastWriteTime(const NativeString& path, FileTime time);

// Sets the last-write time of `path` past the end of the file-time range: on POSIX to the year
// 60056, whose count of 100-ns ticks does not fit in 64 bits. Returns whether the file system kept
// that time (many clamp far-future times); false on Windows, whose times are file times.
bool SetLastWriteTimeBeyondFileTimes(const NativeString& path);

// Sets the last-write time of `path` (itself, not a link's target) to `seconds` since 1970 (POSIX
// time), whatever its size. Returns whether the file system kept exactly that time (many clamp
// far-future times; tmpfs keeps them); false on Windows, whose times are file times.
bool SetLastWriteTimeSeconds(const NativeString& path, std::int64_t seconds);

// Watches whether anyone opens the file `path` from now on (POSIX: inotify's IN_OPEN), so that a
// test can tell that the program refused a device or FIFO without opening it. On Windows, and
// where the watch cannot be set up, Ready() is false.
class OpenWatch {
 public:
  explicit OpenWatch(const NativeString& path);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool Ready() const { return handle_ >= 0; }
  // Returns whether the file was opened since the watch began (or since the last call).
  bool Opened();

 private:
  int handle_ = -1;
};

// Holds the read end of the FIFO `path` open without blocking, so that the FIFO has a reader and
// opening it for writing succeeds. IsOpen() is false on Windows and when it cannot be opened.
class FifoReader {
 public:
  explicit FifoReader(const NativeString& path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  bool IsOpen() const { return handle_ >= 0; }

 private:
  int handle_ = -1;
};

// Creates a FIFO, or a listening Unix-domain socket, at `path`. Returns success; false on
// Windows, which has neither in its file system.
bool MakeFifo(const NativeString& path);
bool MakeSocket(const NativeString& path);

// Returns whether anything (a file, directory or link, even a dangling one) exists at `path`.
bool PathExists(const NativeString& path);

// Sets or clears the read-only attribute (POSIX: the write permission bits). Returns success.
bool SetReadOnly(const NativeString& path, bool readOnly);

// Gives `path` (itself, not a link's target) to the user and group with these numbers. Returns
// success; false on Windows, which has no such numbers, and without the rights to do it.
bool SetOwner(const NativeString& path, unsigned user, unsigned group);

// Creates a symbolic link `link` pointing to `target`. Returns success; false where the system
// has no symbolic links for unprivileged tests.
bool MakeSymlink(const NativeString& target, const NativeString& link);

// Creates a hard link `link`, a second name of the file `target`. Returns success.
bool MakeHardLink(const NativeString& target, const NativeString& link);

// The process's current directory, with a trailing separator, and changing it.
NativeString CurrentDirectory();
bool ChangeDirectory(const NativeString& dir);

// Holds a file open, on Windows without FILE_SHARE_DELETE, so that deleting it fails.
class HeldFile {
 public:
  explicit HeldFile(const NativeString& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Returns whether the file could be opened and is held.
  bool IsOpen() const { return held_ != nullptr; }

 private:
  // The open file: a descriptor on POSIX, a handle on Windows. Null when the open failed.
  struct Held;
  std::unique_ptr<Held> held_;
};

// The outcome of a child process.
struct ProcessResult {
  int ExitCode = -1;
  std::string Output;  // standard output and standard error, interleaved
};

// Runs `program` with `args` (argument 1 onwards, each passed exactly) in `workDir` (empty: the
// current one) and with `extraEnv` entries ("NAME=value") added to the environment. Returns the
// exit code and everything it wrote; ExitCode -1 when the program could not be started.
// On Windows the command line is built by the rule Kestrove splits it with, as a user would type
// it: an argument that is empty or holds a blank or a tab is put between double quotes. That rule
// cannot pass a double quote inside an argument, so an argument holding one starts nothing: the
// result is ExitCode -1 with an Output that says why.
ProcessResult RunProcess(const NativeString& program, const std::vector<std::string>& args,
                         const NativeString& workDir = NativeString(),
                         const std::vector<std::string>& extraEnv = {});

// A child process started as RunProcess starts one, whose output the test reads line by line
// while it runs, and may kill part-way (POSIX only: on Windows Started() is false). Destroying it
// kills a child still running.
class PipedProcess {
 public:
  PipedProcess(const NativeString& program, const std::vector<std::string>& args,
               const NativeString& workDir = NativeString(),
               const std::vector<std::string>& extraEnv = {});
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;
  bool Started() const { return handle_ >= 0; }
  // Reads the next line of the output into *line, with its line end. Returns false at the end of
  // the output (what is left without a line end stays for ReadRest).
  bool ReadLine(std::string* line);
  // Kills the child (POSIX: SIGKILL) unless it ended already, and waits for it. Returns its exit
  // code, 128 + the signal when a signal ended it; -1 when it never started.
  int Kill();
  // Returns what is left of the output up to its end (the child's last writes, once it is gone).
  std::string ReadRest();

 private:
  long long pid_ = -1;
  long long handle_ = -1;
  int exitCode_ = -1;
  std::string pending_;
};

#ifdef _WIN32
// Runs `program` like RunProcess, with the command line made of the program's path (quoted when
// it holds a blank) followed by a blank and `commandLineTail` exactly as given, for tests of how
// the program splits what a user typed.
ProcessResult RunProcessRaw(const NativeString& program, const NativeString& commandLineTail,
                            const NativeString& workDir = NativeString(),
                            const std::vector<std::string>& extraEnv = {});
// Runs `program` like RunProcess, with `commandLine` exactly as given as its whole command line,
// argument 0 included, for tests of how the program reads its own name there.
ProcessResult RunProcessWithCommandLine(const NativeString& program,
                                        const NativeString& commandLine,
                                        const NativeString& workDir = NativeString(),
                                        const std::vector<std::string>& extraEnv = {});
#else
// A fault brought about in the ring through which a POSIX scan stats its entries ahead (io_uring),
// on a real ring: one for each way the kernel can fail it.
enum class RingFault {
  kNone,             // the ring as the kernel gives it
  kRefused,          // no ring: the kernel refuses to make one
  kSubmitRefused,    // the kernel takes none of a group's calls
  kSubmitsPart,      // the kernel takes the first half of a group's calls only
  kWaitFails,        // the wait fails part-way through a group, with calls in flight
  kCallFails,        // the first call of each group fails with EIO
  kCallUnsupported,  // the first call fails with EINVAL, as where statx is not offered this way
};

// What the ring of a scan opened by OpenScanWithRingFault did.
struct RingRecord {
  int Rings = 0;      // rings made
  int Taken = 0;      // calls the kernel took
  int Completed = 0;  // completions handed to the scan (faulted ones included)
  int Faulted = 0;    // submissions, waits or calls made to fail
  // Completions waited for after a failed wait: the ring's destructor waiting out the calls
  // still in flight.
  int WaitedOut = 0;
};

// Opens `dir` as DirectoryScan::Open does, with `fault` brought about in the scan's ring, and
// counts in *record (which must outlive the scan) what the ring did.
std::unique_ptr<DirectoryScan> OpenScanWithRingFault(const NativeString& dir, RingFault fault,
                                                     RingRecord* record, int* error);
#endif

// Returns the number of descriptors (POSIX: entries of /proc/self/fd) or handles (Windows) the
// process holds open now, or -1 when the system cannot tell.
int OpenHandleCount();

// Runs `body` in a child process in which the kernel refuses io_uring, as an old kernel, the
// kernel.io_uring_disabled sysctl or a container's seccomp filter does (POSIX: a seccomp filter
// answers io_uring_setup with ENOSYS; Windows has no io_uring, and runs `body` itself). Returns
// the value `body` returned, or -1 when the child could not be started or did not end normally.
int RunWithoutIoUring(const std::function<int()>& body);

// Returns whether the process runs with root (POSIX) rights.
bool IsPrivileged();

// Mounts at the directory `at` a new tmpfs (`from` empty) or the directory `from` (a bind mount),
// in a mount namespace of this process's own, made private on first use, so that neither the
// machine nor other tests see it; the programs this process starts afterwards inherit it. POSIX
// as root only; returns false where it cannot be done (not root, no namespaces, Windows).
bool MountPrivately(const NativeString& from, const NativeString& at);
// Unmounts what MountPrivately put at `at`. Returns success.
bool UnmountPrivately(const NativeString& at);

// Turns a path of the build host into the form this process sees: on Windows (running under
// Wine) "/work/x" becomes "Z:\work\x"; on POSIX the path is returned unchanged.
NativeString FromHostPath(const std::string& path);

// Copies the file `from` to `to`, replacing an existing `to`. On POSIX the copy keeps the mode
// of the original, so a copied program stays executable. Returns success.
bool CopyFile(const NativeString& from, const NativeString& to);

}  // namespace kestrove::platform::testing
