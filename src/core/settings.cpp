#include "settings.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "jsonfields.h"
#include "paths.h"
#include "platform.h"
#include "product.h"
#include "unicode_space.h"

namespace settings {

namespace {
constexpr std::array<std::string_view, 4> kQualities = {"medium", "high", "best", "high8x8"};
constexpr std::array<std::string_view, 4> kDisplays = {"fit", "stretch", "sharp", "auto"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& set, const std::string& v) {
  for (std::string_view s : set)
    if (s == v) return true;
  return false;
}

const char* boolText(bool b) {
  return b ? "true" : "false";
}

constexpr int kSaveAttempts = 8;

// "config.json.<process id>.<n>.tmp": a name no other save of any launcher uses.
std::string temporaryPath(const std::string& path) {
  static std::atomic<unsigned> next{0};
  return path + "." + std::to_string(platform::processId()) + "." + std::to_string(next++) + ".tmp";
}
}  // namespace

bool isQuality(const std::string& q) {
  return contains(kQualities, q);
}
bool isDisplay(const std::string& d) {
  return contains(kDisplays, d);
}

outcome::of<std::string> findDir() {
  outcome::of<std::string> base = platform::userConfigDir();
  if (!base) return base;
  return outcome::of<std::string>::ok(
      paths::join(platform::pathStyle(), {*base.value, QLM_PRODUCT_NAME}));
}

std::string dir() {
  outcome::of<std::string> found = findDir();
  return found ? *found.value : std::string();
}

std::string fileIn(const char* name) {
  const std::string folder = dir();
  return folder.empty() ? std::string() : paths::join(platform::pathStyle(), {folder, name});
}

std::string filePath() {
  return fileIn("config.json");
}

record decode(std::string_view bytes) {
  record c;
  jsonfields::decodeFields(bytes, {{"server", &c.server},
                                   {"remember", &c.remember},
                                   {"username", &c.username},
                                   {"fullscreen", &c.fullscreen},
                                   {"quality", &c.quality},
                                   {"display", &c.display},
                                   {"closeOnPlay", &c.closeOnPlay}});
  c.server = unicode::trimSpace(c.server);
  if (!isQuality(c.quality)) c.quality = kDefaultQuality;
  if (!isDisplay(c.display)) c.display = kDefaultDisplay;
  if (!c.remember) c.username.clear();
  return c;
}

record load() {
  outcome::of<std::string> folder = findDir();
  if (!folder) {
    // Said once, at start, for whoever runs the launcher from a terminal.
    std::fprintf(stderr, "%s: %s; settings are not kept\n", QLM_PRODUCT_NAME,
                 folder.err->text().c_str());
    return record{};
  }
  const std::string path = paths::join(platform::pathStyle(), {*folder.value, "config.json"});
  outcome::of<std::string> bytes = platform::readFile(path, kFileMaxBytes);
  return decode(bytes ? *bytes.value : std::string());
}

std::string encode(const record& c) {
  std::string out = "{\n";
  out += "  \"server\": " + jsonfields::jsonQuote(c.server) + ",\n";
  out += std::string("  \"remember\": ") + boolText(c.remember) + ",\n";
  if (c.remember && !c.username.empty())
    out += "  \"username\": " + jsonfields::jsonQuote(c.username) + ",\n";
  out += std::string("  \"fullscreen\": ") + boolText(c.fullscreen) + ",\n";
  out += "  \"quality\": " + jsonfields::jsonQuote(c.quality) + ",\n";
  out += "  \"display\": " + jsonfields::jsonQuote(c.display) + ",\n";
  out += std::string("  \"closeOnPlay\": ") + boolText(c.closeOnPlay) + "\n";
  out += "}";
  return out;
}

void save(record c) {
  if (!c.remember) c.username.clear();
  const std::string bytes = encode(c);
  const std::string folder = dir();
  if (folder.empty()) return;  // no settings folder: nothing is saved, as with any failed save
  const std::string path = paths::join(platform::pathStyle(), {folder, "config.json"});
  // One save at a time in this process: an earlier save still flushing its file must not rename
  // it over a later one.
  static std::mutex saving;
  std::lock_guard<std::mutex> lock(saving);
  if (!platform::makeDirs(folder)) return;
  // Each save writes a file of its own, so another launcher saving at the same moment can neither
  // truncate it nor rename it half-written. A name already taken, left by a crashed launcher that
  // had the same process id, is passed over for the next one.
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    const std::string tmp = temporaryPath(path);
    if (!platform::writeNewFileDurably(tmp, bytes)) continue;
    if (!platform::replaceFile(tmp, path)) (void)platform::removeFile(tmp);
    return;
  }
}

}  // namespace settings
