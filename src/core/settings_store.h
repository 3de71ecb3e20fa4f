// The settings as the running launcher shares them between its request threads.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "settings.h"

namespace settings {

// Its lock is held only to copy or assign the record, never across the file write.
class store {
 public:
  using saveFn = std::function<void(const record&)>;
  explicit store(record initial = {}, saveFn save = settings::save);

  record read() const;

  // Replaces the record without saving it: for the start, and for tests that arrange a state.
  void reset(record c);

  // Applies `change` to the record under the lock, then saves the result after unlocking, and
  // returns it. Of updates that overlap, the newest is the one the file keeps.
  record update(const std::function<void(record&)>& change);

 private:
  saveFn save_;
  mutable std::mutex mu_;
  record cfg_;                 // under mu_
  std::uint64_t version_ = 0;  // under mu_: updates stored so far
  std::mutex saveMu_;          // one save at a time, in version order
  std::uint64_t saved_ = 0;    // under saveMu_: the version the file holds
};

}  // namespace settings
