#include "settings_store.h"

#include <utility>

namespace settings {

settingsStore::settingsStore(config initial, saveFn save)
    : save_(std::move(save)), cfg_(std::move(initial)) {}

config settingsStore::read() const {
  std::lock_guard lock(mu_);
  return cfg_;
}

void settingsStore::reset(config c) {
  std::lock_guard lock(mu_);
  cfg_ = std::move(c);
}

config settingsStore::update(const std::function<void(config&)>& change) {
  config copy;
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
