#include "platform/posix/uring.h"

#include <fcntl.h>
#include <liburing.h>

#include <cerrno>

namespace kestrove::platform::posix {

int UringCalls::Init(unsigned entries, io_uring* ring) {
  return io_uring_queue_init(entries, ring, 0);
}

int UringCalls::Submit(io_uring* ring) {
  return io_uring_submit(ring);
}

int UringCalls::Wait(io_uring* ring, std::uint64_t* userData, int* result) {
  io_uring_cqe* cqe = nullptr;
  const int waited = io_uring_wait_cqe(ring, &cqe);
  if (waited < 0) return waited;
  *userData = io_uring_cqe_get_data64(cqe);
  *result = cqe->res;
  io_uring_cqe_seen(ring, cqe);
  return 0;
}

std::unique_ptr<Uring> Uring::Open(unsigned depth, UringCalls& calls) {
  auto ring = std::make_unique<io_uring>();
  if (calls.Init(depth, ring.get()) < 0) return nullptr;
  return std::make_unique<Uring>(Key(), std::move(ring), depth, calls);
}

Uring::Uring(Key, std::unique_ptr<io_uring> ring, unsigned depth, UringCalls& calls)
    : ring_(std::move(ring)),
      calls_(calls),
      found_(std::make_unique<struct statx[]>(depth)),
      depth_(depth) {}

Uring::~Uring() {
  // Only a failed wait leaves calls in flight, and any of them may still write into its slot.
  // Wait for them where that works; where it does not, the slots stay allocated for good rather
  // than return to the heap while the kernel may still write into them.
  while (inFlight_ > 0) {
    std::uint64_t index = 0;
    int result = 0;
    const int waited = calls_.Wait(ring_.get(), &index, &result);
    if (waited == -EINTR) continue;
    if (waited < 0) break;
    --inFlight_;
  }
  if (inFlight_ > 0) static_cast<void>(found_.release());
  io_uring_queue_exit(ring_.get());
}

bool Uring::QueueStatx(int dirFd, const char* name) {
  if (queued_ == depth_) return false;
  io_uring_sqe* sqe = io_uring_get_sqe(ring_.get());
  if (!sqe) return false;
  io_uring_prep_statx(sqe, dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                      STATX_TYPE | STATX_MODE | STATX_INO | STATX_MTIME | STATX_CTIME |
                          STATX_ATIME | STATX_SIZE | STATX_BLOCKS | STATX_NLINK,
                      &found_[queued_]);
  io_uring_sqe_set_data64(sqe, queued_);
  ++queued_;
  return true;
}

int Uring::Run(const StatxDone& done) {
  const unsigned expected = queued_;
  queued_ = 0;
  if (expected == 0) return 0;
  int submitted = 0;
  do {
    submitted = calls_.Submit(ring_.get());
  } while (submitted == -EINTR);
  if (submitted < 0) return submitted;
  inFlight_ = static_cast<unsigned>(submitted);
  while (inFlight_ > 0) {
    std::uint64_t index = 0;
    int result = 0;
    const int waited = calls_.Wait(ring_.get(), &index, &result);
    if (waited == -EINTR) continue;
    if (waited < 0) return waited;
    --inFlight_;
    // A completion the kernel reports for no call of this group is a fault, not a slot to read.
    if (index >= expected) return -EIO;
    done(static_cast<std::size_t>(index), result, found_[index]);
  }
  // Calls the kernel did not take stay queued; the ring is given up, so they never run.
  return static_cast<unsigned>(submitted) == expected ? 0 : -EAGAIN;
}

}  // namespace kestrove::platform::posix
