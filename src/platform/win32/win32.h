// What the Windows sources of the platform layer share: <windows.h> with the lean settings they
// are all compiled with, and UniqueHandle, the owner of every kernel handle they open.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kestrove::platform::win32 {

// Owns one kernel handle and closes it with CloseHandle. INVALID_HANDLE_VALUE, which CreateFileW
// returns on failure, is held as no handle at all, so that `if (handle)` tests both failures.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.h_;
      other.h_ = nullptr;
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  // Returns the handle, still owned; nullptr when there is none.
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Closes the handle now, if there is one. Returns false only when CloseHandle fails.
  bool reset() {
    const bool ok = h_ == nullptr || CloseHandle(h_) != 0;
    h_ = nullptr;
    return ok;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace kestrove::platform::win32
