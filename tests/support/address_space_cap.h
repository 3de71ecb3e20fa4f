// Keeps a test's allocations small: for the life of the object the process may map only what it
// maps now plus `extra` bytes, so a larger allocation throws std::bad_alloc instead of taking the
// machine's memory. Natively only, and not in the sanitizer builds, whose allocators reserve huge
// address ranges of their own; elsewhere it does nothing.
#pragma once

#include <cstddef>

class addressSpaceCap {
 public:
  explicit addressSpaceCap(std::size_t extra);
  ~addressSpaceCap();
  addressSpaceCap(const addressSpaceCap&) = delete;
  addressSpaceCap& operator=(const addressSpaceCap&) = delete;

 private:
  bool set_ = false;
  unsigned long long oldSoft_ = 0;
};
