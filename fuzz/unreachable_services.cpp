// The targets test pure functions only; reaching the file system or the settings is a fault.
#include <cstdlib>

#include "platform.h"
#include "settings_store.h"

using namespace settings;

namespace platform {
paths::style pathStyle() {
  std::abort();
}
std::optional<std::string> readFile(const std::string&, std::size_t) {
  std::abort();
}
std::optional<std::string> readFileFrom(const std::string&, std::uint64_t, std::size_t) {
  std::abort();
}
std::string executablePath() {
  std::abort();
}
}  // namespace platform

namespace settings {
config settingsStore::read() const {
  std::abort();
}
config settingsStore::update(const std::function<void(config&)>&) {
  std::abort();
}
}  // namespace settings
