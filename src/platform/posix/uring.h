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
  Uring(Key, std::unique_ptr<io_uring> ring, unsigned depth);
  // Waits for calls still in flight before the ring goes (see found_).
  ~Uring();
  Uring(const Uring&) = delete;
  Uring& operator=(const Uring&) = delete;

  // Queues a statx of `name` in the directory `dirFd`, without following a final symbolic link,
  // as the next call of the group. Returns false when the ring is full.
  bool QueueStatx(int dirFd, const char* name);
  // Submits every queued call and waits for all of them; `done` receives each one's position in
  // the group (in the order queued), its result (0, or a negative error number) and what it found
  // (meaningful for a result of 0; valid during the call of `done` only). Returns 0 when every
  // call ran and was reported. Otherwise returns a negative error number, and the ring must be
  // given up (destroyed) without another call: calls the kernel did not take never run.
  using StatxDone = std::function<void(std::size_t index, int result, const struct statx& found)>;
  int Run(const StatxDone& done);

 private:
  std::unique_ptr<io_uring> ring_;
  // Where the calls of a group write what they find, one slot each. The ring owns them, since a
  // call the kernel took writes into its slot whenever it completes.
  std::unique_ptr<struct statx[]> found_;
  unsigned depth_;
  unsigned queued_ = 0;
  // Calls the kernel took and has not reported yet.
  unsigned inFlight_ = 0;
};

}  // namespace kestrove::platform::posix
