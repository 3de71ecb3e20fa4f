// The targets test pure functions only; reaching the file system or the settings is a fault.
#include <cstdlib>

#include "config.h"
#include "platform.h"

namespace platform {
const char* name() {
  std::abort();
}
std::optional<std::string> readFile(const std::string&, std::size_t) {
  std::abort();
}
std::string executablePath() {
  std::abort();
}
}  // namespace platform

void saveConfig(config) {
  std::abort();
}
