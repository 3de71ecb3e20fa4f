#include "settings_store.h"

#include <utility>

namespace settings {

store::store(record initial, saveFn save) : save_(std::move(save)), cfg_(std::move(initial)) {}

record store::read() const {
  std::lock_guard lock(mu_);
  return cfg_;
}

void store::reset(record c) {
  std::lock_guard lock(mu_);
  cfg_ = std::move(c);
}

record store::update(const std::function<void(record&)>& change) {
  record copy;
  std::uint64_t version;
  {
    std::lock_guard lock(mu_);
    change(cfg_);
    copy = cfg_;
    version = ++version_;
  }
  std::lock_guard saving(saveMu_);
  // A later update that saved first already wrote a newer record; this one must not replace it.
  if (version > saved_) {
    save_(copy);
    saved_ = version;
  }
  return copy;
}

}  // namespace settings
