// An owned file descriptor, closed when its owner goes, so feature code never closes one itself.
#pragma once

#include <unistd.h>

#include <utility>

namespace lnx {

class uniqueFd {
 public:
  uniqueFd() = default;
  // Takes over a descriptor the caller owns; a negative one means none.
  explicit uniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
  uniqueFd(uniqueFd&& o) noexcept : fd_(o.release()) {}
  uniqueFd& operator=(uniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  uniqueFd(const uniqueFd&) = delete;
  uniqueFd& operator=(const uniqueFd&) = delete;
  ~uniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes what is held and takes over `fd`.
  void reset(int fd = -1) {
    int old = std::exchange(fd_, fd < 0 ? -1 : fd);
    if (old >= 0) close(old);
  }
  // Gives up ownership without closing.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace lnx
