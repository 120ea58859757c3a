// A small io_uring ring for groups of stats of one directory's entries (statx), so that a group
// of a few hundred entries costs one wait instead of a system call per entry. Where the kernel
// refuses io_uring (too old, turned off by the kernel.io_uring_disabled sysctl, blocked by a
// seccomp filter), Open says so and the caller makes the calls itself.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct io_uring;

namespace kestrove::platform::posix {

class Uring {
  // Only Open makes a ring.
  struct Key {
    explicit Key() = default;
  };

 public:
  // Returns a ring for up to `depth` calls in flight, or null when the kernel refuses one.
  static std::unique_ptr<Uring> Open(unsigned depth);
  Uring(Key, std::unique_ptr<io_uring> ring);
  ~Uring();
  Uring(const Uring&) = delete;
  Uring& operator=(const Uring&) = delete;

  // Queues a statx of `name` in the directory `dirFd`, without following a final symbolic link,
  // into *out (which must stay in place until the call is done). Returns false when the ring is
  // full.
  bool QueueStatx(int dirFd, const char* name, struct statx* out, std::uint64_t tag);
  // Submits every queued call and waits for all of them; `done` receives each one's tag and
  // result (0, or a negative error number). Returns 0 when every call ran and was reported.
  // Otherwise returns a negative error number: the calls not reported did not run, and the ring
  // must be given up (destroyed) without another call, so that they never do.
  int Run(const std::function<void(std::uint64_t tag, int result)>& done);

 private:
  std::unique_ptr<io_uring> ring_;
  unsigned queued_ = 0;
};

}  // namespace kestrove::platform::posix
