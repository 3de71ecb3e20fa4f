// Owning wrapper for kernel handles, so feature code never calls CloseHandle itself.
#pragma once

#include <windows.h>

#include <utility>

class scopedHandle {
 public:
  scopedHandle() = default;
  // CreateFileW fails with INVALID_HANDLE_VALUE, CreateEventW with null; both are held as null, so
  // one test covers either.
  explicit scopedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  scopedHandle(scopedHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  scopedHandle& operator=(scopedHandle&& o) noexcept {
    // Without this check a self-move would close the handle.
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  scopedHandle(const scopedHandle&) = delete;
  scopedHandle& operator=(const scopedHandle&) = delete;
  ~scopedHandle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Nulling the handle makes a second reset, or the destructor after it, do nothing.
  void reset() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};
