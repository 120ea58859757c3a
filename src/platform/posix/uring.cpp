#include "platform/posix/uring.h"

#include <fcntl.h>
#include <liburing.h>

#include <cerrno>

namespace kestrove::platform::posix {

std::unique_ptr<Uring> Uring::Open(unsigned depth) {
  auto ring = std::make_unique<io_uring>();
  if (io_uring_queue_init(depth, ring.get(), 0) < 0) return nullptr;
  return std::make_unique<Uring>(Key(), std::move(ring));
}

Uring::Uring(Key, std::unique_ptr<io_uring> ring) : ring_(std::move(ring)) {}

Uring::~Uring() {
  io_uring_queue_exit(ring_.get());
}

bool Uring::QueueStatx(int dirFd, const char* name, struct statx* out, std::uint64_t tag) {
  io_uring_sqe* sqe = io_uring_get_sqe(ring_.get());
  if (!sqe) return false;
  io_uring_prep_statx(sqe, dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                      STATX_TYPE | STATX_MODE | STATX_INO | STATX_MTIME | STATX_CTIME | STATX_ATIME,
                      out);
  io_uring_sqe_set_data64(sqe, tag);
  ++queued_;
  return true;
}

int Uring::Run(const std::function<void(std::uint64_t tag, int result)>& done) {
  const unsigned expected = queued_;
  queued_ = 0;
  if (expected == 0) return 0;
  int submitted = 0;
  do {
    submitted = io_uring_submit(ring_.get());
  } while (submitted == -EINTR);
  if (submitted < 0) return submitted;
  for (int got = 0; got < submitted;) {
    io_uring_cqe* cqe = nullptr;
    const int waited = io_uring_wait_cqe(ring_.get(), &cqe);
    if (waited == -EINTR) continue;
    if (waited < 0) return waited;
    done(io_uring_cqe_get_data64(cqe), cqe->res);
    io_uring_cqe_seen(ring_.get(), cqe);
    ++got;
  }
  // Calls the kernel did not take stay queued; the ring is given up, so they never run.
  return static_cast<unsigned>(submitted) == expected ? 0 : -EAGAIN;
}

}  // namespace kestrove::platform::posix
