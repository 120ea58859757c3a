// Opening a POSIX directory scan with the io_uring calls through which it stats its entries
// ahead: DirectoryScan::Open hands it liburing's own, the tests' helpers (testing.h) calls that
// bring about the kernel's faults. Included inside src/platform only.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/posix/uring.h"

namespace kestrove::platform::posix {

// Opens `dir` as DirectoryScan::Open does (same results and errors); the scan's ring, when it
// makes one, reaches the kernel through `calls`, which the scan owns.
std::unique_ptr<DirectoryScan> OpenDirectoryScan(const NativeString& dir,
                                                 std::unique_ptr<UringCalls> calls, int* error);

}  // namespace kestrove::platform::posix
