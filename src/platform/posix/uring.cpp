#include "platform/posix/uring.h"

#include <fcntl.h>
#include <liburing.h>

#include <cerrno>

namespace kestrove::platform::posix {

std::unique_ptr<Uring> Uring::Open(unsigned depth) {
  auto ring = std::make_unique<io_uring>();
  if (io_uring_queue_init(depth, ring.get(), 0) < 0) return nullptr;
  return std::make_unique<Uring>(Key(), std::move(ring), depth);
}

Uring::Uring(Key, std::unique_ptr<io_uring> ring, unsigned depth)
    : ring_(std::move(ring)), found_(std::make_unique<struct statx[]>(depth)), depth_(depth) {}

Uring::~Uring() {
  // Only a failed wait leaves calls in flight, and any of them may still write into its slot.
  // Wait for them where that works; where it does not, the slots stay allocated for good rather
  // than return to the heap while the kernel may still write into them.
  while (inFlight_ > 0) {
    io_uring_cqe* cqe = nullptr;
    const int waited = io_uring_wait_cqe(ring_.get(), &cqe);
    if (waited == -EINTR) continue;
    if (waited < 0) break;
    io_uring_cqe_seen(ring_.get(), cqe);
    --inFlight_;
  }
  if (inFlight_ > 0) static_cast<void>(found_.release());
  io_uring_queue_exit(ring_.get());
}

bool Uring::QueueStatx(int dirFd, const char* name) {
  if (queued_ == depth_) return false;
  io_uring_sqe* sqe = io_uring_get_sqe(ring_.get());
  if (!sqe) return false;
  io_uring_prep_statx(
      sqe, dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
      STATX_TYPE | STATX_MODE | STATX_INO | STATX_MTIME | STATX_CTIME | STATX_ATIME | STATX_SIZE,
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
    submitted = io_uring_submit(ring_.get());
  } while (submitted == -EINTR);
  if (submitted < 0) return submitted;
  inFlight_ = static_cast<unsigned>(submitted);
  while (inFlight_ > 0) {
    io_uring_cqe* cqe = nullptr;
    const int waited = io_uring_wait_cqe(ring_.get(), &cqe);
    if (waited == -EINTR) continue;
    if (waited < 0) return waited;
    const std::uint64_t index = io_uring_cqe_get_data64(cqe);
    const int result = cqe->res;
    io_uring_cqe_seen(ring_.get(), cqe);
    --inFlight_;
    done(static_cast<std::size_t>(index), result, found_[index]);
  }
  // Calls the kernel did not take stay queued; the ring is given up, so they never run.
  return static_cast<unsigned>(submitted) == expected ? 0 : -EAGAIN;
}

}  // namespace kestrove::platform::posix
