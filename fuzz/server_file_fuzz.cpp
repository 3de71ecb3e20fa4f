// parseServerFile and the path functions on arbitrary bytes, for each platform's path rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "paths.h"
#include "server_file.h"
#include "unicode_space.h"

using namespace server;
using namespace unicode;

namespace {

bool isSep(paths::style st, char c) {
  return c == '/' || (st == paths::style::windows && c == '\\');
}

bool hasSep(paths::style st, std::string_view s) {
  for (char c : s)
    if (isSep(st, c)) return true;
  return false;
}

bool startsWith(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}
bool endsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

void checkParse(std::string_view bytes) {
  std::string line = parseServerFile(bytes);
  if (line.empty()) return;
  CHECK(bytes.find(line) != std::string_view::npos);
  CHECK(line.find('\n') == std::string::npos);
  CHECK(line[0] != '#');
  CHECK(trimSpace(line) == line);
  // The address line of a file that holds only that line is the line itself.
  CHECK(parseServerFile(line) == line || startsWith(line, "\xEF\xBB\xBF"));
}

void checkPaths(paths::style st, std::string_view path) {
  auto [dir, rest] = paths::split(st, path);
  CHECK(dir + rest == path);
  CHECK(dir.empty() || isSep(st, dir.back()));
  CHECK(!hasSep(st, rest));

  std::string base = paths::base(st, path);
  CHECK(!hasSep(st, base));

  // The parent is a prefix of the path, and walking up ends at a fixed point.
  std::string p(path);
  for (size_t steps = 0;; ++steps) {
    std::string up = paths::parent(st, p);
    CHECK(startsWith(p, up));
    CHECK(startsWith(path, up));
    if (up == p) break;
    CHECK(up.size() < p.size());
    CHECK(steps <= path.size());
    p = std::move(up);
  }

  auto candidates = serverFileCandidates(st, path);
  CHECK(candidates.size() == (path.empty() ? 0u : 1u));
  for (const std::string& c : candidates) {
    CHECK(endsWith(c, "server.txt"));
    // A drive-relative folder on Windows gives "C:server.txt", whose last element keeps the drive.
    CHECK(endsWith(paths::base(st, c), "server.txt"));
  }

  // Cleaning a clean path changes nothing.
  std::string cleaned = paths::clean(st, path);
  CHECK(paths::clean(st, cleaned) == cleaned);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  checkParse(in);
  for (paths::style st : {paths::style::windows, paths::style::posix}) checkPaths(st, in);
  return 0;
}
