// The targets test pure functions only; reaching the file system or the settings is a fault.
#include <cstdlib>

#include "platform.h"
#include "settings_store.h"

namespace platform {
paths::style pathStyle() {
  std::abort();
}
outcome::of<std::string> readFile(const std::string&, std::size_t) {
  std::abort();
}
outcome::of<std::string> readFileFrom(const std::string&, std::uint64_t, std::size_t) {
  std::abort();
}
std::string executablePath() {
  std::abort();
}
}  // namespace platform

namespace settings {
std::string fileIn(const char*) {
  std::abort();
}
record store::read() const {
  std::abort();
}
record store::update(const std::function<void(record&)>&) {
  std::abort();
}
}  // namespace settings
