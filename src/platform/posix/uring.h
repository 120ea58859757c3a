// A small io_uring ring for groups of stats of one directory's entries (statx), so that a group
// of a few hundred entries costs one wait instead of a system call per entry. Where the kernel
// refuses io_uring (too old, turned off by the kernel.io_uring_disabled sysctl, blocked by a
// seccomp filter), Open says so and the caller makes the calls itself.
//
// The ring reaches the kernel through UringCalls, a seam: the program uses liburing's calls as
// they are, and tests bring about each fault a kernel can give on a real ring.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct io_uring;

namespace kestrove::platform::posix {

// The io_uring calls a ring makes, through liburing. Each returns what liburing's call returns: 0
// or a count, or a negative error number. A test derives its own to bring about the kernel's
// faults on a real ring: a ring refused, a submission refused or taken in part, a wait that fails
// with calls in flight, a call that fails.
class UringCalls {
 public:
  virtual ~UringCalls() = default;
  // Sets up `ring` for `entries` calls in flight (io_uring_queue_init).
  virtual int Init(unsigned entries, io_uring* ring);
  // Hands the queued calls to the kernel (io_uring_submit). Returns how many it took.
  virtual int Submit(io_uring* ring);
  // Waits for the next completion (io_uring_wait_cqe) and consumes it; on success *userData and
  // *result receive the call's user data and result.
  virtual int Wait(io_uring* ring, std::uint64_t* userData, int* result);
};

class Uring {
  // Only Open makes a ring.
  struct Key {
    explicit Key() = default;
  };

 public:
  // Returns a ring for up to `depth` calls in flight, or null when the kernel refuses one. The
  // ring reaches the kernel through `calls`, which must outlive it.
  static std::unique_ptr<Uring> Open(unsigned depth, UringCalls& calls);
  Uring(Key, std::unique_ptr<io_uring> ring, unsigned depth, UringCalls& calls);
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
  UringCalls& calls_;
  // Where the calls of a group write what they find, one slot each. The ring owns them, since a
  // call the kernel took writes into its slot whenever it completes.
  std::unique_ptr<struct statx[]> found_;
  unsigned depth_;
  unsigned queued_ = 0;
  // Calls the kernel took and has not reported yet.
  unsigned inFlight_ = 0;
};

}  // namespace kestrove::platform::posix
