#include "launch_graphics.h"

#include <algorithm>

#include "paths.h"
#include "platform.h"
#include "unicode_space.h"

namespace launch {

graphicsChoice::graphicsChoice(std::vector<std::string> order, const std::string& remembered)
    : order_(std::move(order)) {
  if (order_.empty()) order_.push_back(kDefaultBackend);
  auto it = std::find(order_.begin(), order_.end(), remembered);
  if (it != order_.end()) std::rotate(order_.begin(), it, it + 1);
}

bool graphicsChoice::next() {
  if (at_ + 1 >= order_.size()) return false;
  ++at_;
  return true;
}

std::vector<std::string> withBackend(std::vector<std::string> args, const std::string& backend) {
  if (backend == kDefaultBackend || backend.empty()) return args;
  auto movie = args.empty() ? args.end() : args.end() - 1;
  args.insert(movie, {"--graphics", backend});
  return args;
}

std::string rememberedBackend(const std::string& path, const std::vector<std::string>& order) {
  if (path.empty()) return kDefaultBackend;
  auto bytes = platform::readFile(path, 64);
  if (!bytes) return kDefaultBackend;
  std::string name = unicode::trimSpace(*bytes.value);
  return std::find(order.begin(), order.end(), name) != order.end() ? name : kDefaultBackend;
}

void rememberBackend(const std::string& path, const std::string& backend) {
  if (path.empty()) return;
  std::string dir = paths::parent(platform::pathStyle(), path);
  if (!dir.empty() && !platform::makeDirs(dir)) return;
  // A file of its own for each writer, renamed over the old one: a launcher reading it at the
  // same moment sees the old name or the new one, never half of one.
  std::string tmp = path + "." + std::to_string(platform::processId()) + ".tmp";
  (void)platform::removeFile(tmp);  // left by a launcher that crashed here; seldom there
  if (!platform::writeNewFileDurably(tmp, backend + "\n")) return;
  if (!platform::replaceFile(tmp, path)) (void)platform::removeFile(tmp);
}

}  // namespace launch
