// Overwriting secrets (the password) in the buffers the launcher owns, once they have been used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace secret {

// Zeroes n bytes at `data`: the one wipe of every buffer that held a secret, ours or a library's.
// The writes are volatile, so they are not dropped as stores to memory that is about to be freed.
void wipe(void* data, std::size_t n);

// Zeroes every byte of the string's buffer, its unused capacity included, and empties it.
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

// A string that holds a secret and wipes it whenever it lets go of it: when destroyed, assigned
// to, cleared or moved from. It is never copied by accident: copies are made by copy() only.
class text {
 public:
  text() = default;
  // Takes the string's buffer; what is left in `s` (a short string's own bytes) is wiped.
  explicit text(std::string&& s) : s_(std::move(s)) { wipe(s); }
  // Copies the bytes; the caller's copy remains the caller's to wipe.
  explicit text(std::string_view s) : s_(s) {}
  explicit text(const char* s) : s_(s) {}
  ~text() { wipe(s_); }

  text(text&& o) noexcept : s_(std::move(o.s_)) { wipe(o.s_); }
  text& operator=(text&& o) noexcept {
    if (this != &o) {
      wipe(s_);
      s_ = std::move(o.s_);
      wipe(o.s_);
    }
    return *this;
  }
  text(const text&) = delete;
  text& operator=(const text&) = delete;

  text copy() const { return text(std::string_view(s_)); }
  void clear() { wipe(s_); }

  const std::string& str() const { return s_; }
  std::string_view view() const { return s_; }
  bool empty() const { return s_.empty(); }
  std::size_t size() const { return s_.size(); }
  bool operator==(std::string_view other) const { return view() == other; }

 private:
  std::string s_;
};

}  // namespace secret
