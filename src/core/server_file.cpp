/*
 * Takes the game server's address from a text file and puts it into the stored settings. Each
 * candidate path is read, reduced to its first meaningful line and normalised, and the first
 * accepted address wins. An empty string means "nothing found" at each of these steps.
 */
#include "server_file.h"

#include "platform.h"
#include "server_address.h"
#include "unicode_space.h"

namespace server {

namespace {

// The files beside the running executable.
std::vector<std::string> ownCandidates() {
  return serverFileCandidates(platform::pathStyle(), platform::executablePath());
}

}  // namespace

std::vector<std::string> serverFileCandidates(paths::style st, std::string_view exe) {
  if (exe.empty()) return {};
  return {paths::join(st, {paths::parent(st, exe), "server.txt"})};
}

std::string parseServerFile(std::string_view bytes) {
  // Removed first, so that a "#" right after the byte order mark is still the first character of
  // its line.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  while (true) {
    size_t lf = bytes.find('\n');
    // Without a line feed lf is npos and substr takes the rest, so a last line needs no line end.
    std::string line = unicode::trimSpace(bytes.substr(0, lf));
    if (!line.empty() && line[0] != '#') return line;
    if (lf == std::string_view::npos) return {};
    bytes.remove_prefix(lf + 1);
  }
}

std::string serverFromFiles(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    auto bytes = platform::readFile(path, kServerFileMaxBytes);
    if (!bytes) continue;
    // A file with no address line gives an empty text, which normalizeServer refuses, so the next
    // candidate gets its turn.
    auto s = normalizeServer(parseServerFile(*bytes.value));
    if (s) return s.value->address;
  }
  return {};
}

std::string serverFromFile() {
  return serverFromFiles(ownCandidates());
}

std::string applyServerFile(settings::store& store) {
  return applyServerFile(store, ownCandidates());
}

std::string applyServerFile(settings::store& store, const std::vector<std::string>& candidates) {
  const std::string s = serverFromFiles(candidates);
  if (!s.empty()) {
    // The same address again is not written: a file that names the server does not rewrite the
    // settings at every start.
    if (s != store.read().server) store.update([&](settings::record& c) { c.server = s; });
    return "file";
  }
  // The settings stay untouched here; the result only tells whether they already name a server.
  return store.read().server.empty() ? "" : "config";
}

}  // namespace server
