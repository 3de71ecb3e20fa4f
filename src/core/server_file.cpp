#include "server_file.h"

#include "platform.h"
#include "server_address.h"
#include "unicode_space.h"

namespace {

bool isWindows(std::string_view platform) {
  return platform == "windows";
}

bool isSep(std::string_view platform, char c) {
  return c == '/' || (c == '\\' && isWindows(platform));
}

// "C:" and the like: a root that is never removed.
bool isDriveRoot(std::string_view platform, std::string_view s) {
  return isWindows(platform) && s.size() == 2 && s[1] == ':';
}

std::string_view trimTrailingSeps(std::string_view platform, std::string_view s) {
  while (!s.empty() && isSep(platform, s.back())) s.remove_suffix(1);
  return s;
}

// The files beside the running executable.
std::vector<std::string> ownCandidates() {
  return serverFileCandidates(platform::name(), platform::executablePath());
}

bool endsWithNoCase(std::string_view s, std::string_view lowerSuffix) {
  if (s.size() < lowerSuffix.size()) return false;
  s = s.substr(s.size() - lowerSuffix.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lowerSuffix[i]) return false;
  }
  return true;
}

}  // namespace

std::pair<std::string, std::string> pathSplit(std::string_view platform, std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !isSep(platform, path[i - 1])) --i;
  return {std::string(path.substr(0, i)), std::string(path.substr(i))};
}

std::string pathParent(std::string_view platform, std::string_view path) {
  std::string_view t1 = trimTrailingSeps(platform, path);
  if (t1.empty() || isDriveRoot(platform, t1)) return std::string(path);
  std::string d = pathSplit(platform, t1).first;
  std::string_view t2 = trimTrailingSeps(platform, d);
  if (t2.empty() || isDriveRoot(platform, t2)) return d;
  return std::string(t2);
}

std::string pathBase(std::string_view platform, std::string_view path) {
  return pathSplit(platform, trimTrailingSeps(platform, path)).second;
}

std::string pathJoin(std::string_view platform, std::string_view base,
                     const std::vector<std::string>& elements) {
  const char sep = isWindows(platform) ? '\\' : '/';
  std::string out(trimTrailingSeps(platform, base));
  for (size_t i = 0; i < elements.size(); ++i) {
    // An empty base is the current folder, not the root: "a" rather than "/a".
    if (i > 0 || !base.empty()) out += sep;
    out += elements[i];
  }
  return out;
}

std::vector<std::string> serverFileCandidates(std::string_view platform, std::string_view exe) {
  if (exe.empty()) return {};
  std::string dir = pathParent(platform, exe);
  if (platform == "darwin" && pathBase(platform, dir) == "MacOS") {
    std::string contents = pathParent(platform, dir);
    if (pathBase(platform, contents) == "Contents") {
      std::string bundle = pathParent(platform, contents);
      if (endsWithNoCase(pathBase(platform, bundle), ".app"))
        return {pathJoin(platform, pathParent(platform, bundle), {"server.txt"}),
                pathJoin(platform, contents, {"Resources", "server.txt"})};
    }
  }
  return {pathJoin(platform, dir, {"server.txt"})};
}

std::string parseServerFile(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  while (true) {
    size_t lf = bytes.find('\n');
    std::string line = trimSpace(bytes.substr(0, lf));
    if (!line.empty() && line[0] != '#') return line;
    if (lf == std::string_view::npos) return {};
    bytes.remove_prefix(lf + 1);
  }
}

std::string serverFromFiles(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    auto bytes = platform::readFile(path, kServerFileMaxBytes);
    if (!bytes) continue;
    auto s = normalizeServer(parseServerFile(*bytes));
    if (!s.err) return s.address;
  }
  return {};
}

std::string serverFromFile() {
  return serverFromFiles(ownCandidates());
}

std::string applyServerFile(config& cfg) {
  return applyServerFile(cfg, ownCandidates());
}

std::string applyServerFile(config& cfg, const std::vector<std::string>& candidates) {
  std::string s = serverFromFiles(candidates);
  if (!s.empty()) {
    if (s != cfg.Server) {
      cfg.Server = s;
      saveConfig(cfg);
    }
    return "file";
  }
  return cfg.Server.empty() ? "" : "config";
}
