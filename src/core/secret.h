// Overwriting secrets (the password) in the buffers the launcher owns, once they have been used.
#pragma once

#include <string>

namespace secret {

// Zeroes every byte of the string's buffer, its unused capacity included, and empties it. The
// writes are volatile, so they are not dropped as stores to memory that is about to be freed.
void wipe(std::string& s);

// Wipes the string when the scope ends, on every way out.
class wipeOnExit {
 public:
  explicit wipeOnExit(std::string& s) : s_(s) {}
  ~wipeOnExit() { wipe(s_); }
  wipeOnExit(const wipeOnExit&) = delete;
  wipeOnExit& operator=(const wipeOnExit&) = delete;

 private:
  std::string& s_;
};

}  // namespace secret
