// parseServerFile and the path functions on arbitrary bytes, for each platform rule set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "server_file.h"
#include "unicode_space.h"

namespace {

bool isSep(std::string_view platform, char c) {
  return c == '/' || (platform == "windows" && c == '\\');
}

bool hasSep(std::string_view platform, std::string_view s) {
  for (char c : s)
    if (isSep(platform, c)) return true;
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

void checkPaths(std::string_view platform, std::string_view path) {
  auto [dir, rest] = pathSplit(platform, path);
  CHECK(dir + rest == path);
  CHECK(dir.empty() || isSep(platform, dir.back()));
  CHECK(!hasSep(platform, rest));

  std::string base = pathBase(platform, path);
  CHECK(!hasSep(platform, base));

  // The parent is a prefix of the path, and walking up ends at a fixed point.
  std::string p(path);
  for (size_t steps = 0;; ++steps) {
    std::string up = pathParent(platform, p);
    CHECK(startsWith(p, up));
    CHECK(startsWith(path, up));
    if (up == p) break;
    CHECK(up.size() < p.size());
    CHECK(steps <= path.size());
    p = std::move(up);
  }

  auto candidates = serverFileCandidates(platform, path);
  CHECK(candidates.empty() == path.empty());
  CHECK(candidates.size() <= (platform == "darwin" ? 2u : 1u));
  for (const std::string& c : candidates) {
    CHECK(endsWith(c, "server.txt"));
    CHECK(pathBase(platform, c) == "server.txt");
  }

  std::string joined = pathJoin(platform, dir, {rest});
  CHECK(endsWith(joined, rest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  checkParse(in);
  for (std::string_view platform : {"windows", "darwin", "linux"}) checkPaths(platform, in);
  return 0;
}
