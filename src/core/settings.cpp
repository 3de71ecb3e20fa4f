#include "settings.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "json_fields.h"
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

outcome<std::string> findConfigDir() {
  outcome<std::string> base = platform::userConfigDir();
  if (!base) return base;
  return outcome<std::string>::ok(
      paths::join(platform::pathStyle(), {*base.value, QLM_PRODUCT_NAME}));
}

std::string configDir() {
  outcome<std::string> dir = findConfigDir();
  return dir ? *dir.value : std::string();
}

namespace {
// A file in the settings folder; empty, never a name relative to the current folder, when there is
// no settings folder.
std::string inConfigDir(const char* name) {
  const std::string dir = configDir();
  return dir.empty() ? std::string() : paths::join(platform::pathStyle(), {dir, name});
}
}  // namespace

std::string configPath() {
  return inConfigDir("config.json");
}

std::string playerLogPath() {
  return inConfigDir("ruffle.log");
}

config decodeConfig(std::string_view bytes) {
  config c;
  jsonfields::decodeFields(bytes, {{"server", &c.Server},
                                   {"remember", &c.Remember},
                                   {"username", &c.Username},
                                   {"fullscreen", &c.Fullscreen},
                                   {"quality", &c.Quality},
                                   {"display", &c.Display},
                                   {"closeOnPlay", &c.CloseOnPlay}});
  c.Server = unicode::trimSpace(c.Server);
  if (!isQuality(c.Quality)) c.Quality = kDefaultQuality;
  if (!isDisplay(c.Display)) c.Display = kDefaultDisplay;
  if (!c.Remember) c.Username.clear();
  return c;
}

config loadConfig() {
  outcome<std::string> dir = findConfigDir();
  if (!dir) {
    // Said once, at start, for whoever runs the launcher from a terminal.
    std::fprintf(stderr, "%s: %s; settings are not kept\n", QLM_PRODUCT_NAME,
                 dir.err->text().c_str());
    return config{};
  }
  const std::string path = paths::join(platform::pathStyle(), {*dir.value, "config.json"});
  std::optional<std::string> bytes = platform::readFile(path, kConfigMaxBytes);
  return decodeConfig(bytes ? *bytes : std::string());
}

std::string encodeConfig(const config& c) {
  std::string out = "{\n";
  out += "  \"server\": " + jsonfields::jsonQuote(c.Server) + ",\n";
  out += std::string("  \"remember\": ") + boolText(c.Remember) + ",\n";
  if (c.Remember && !c.Username.empty())
    out += "  \"username\": " + jsonfields::jsonQuote(c.Username) + ",\n";
  out += std::string("  \"fullscreen\": ") + boolText(c.Fullscreen) + ",\n";
  out += "  \"quality\": " + jsonfields::jsonQuote(c.Quality) + ",\n";
  out += "  \"display\": " + jsonfields::jsonQuote(c.Display) + ",\n";
  out += std::string("  \"closeOnPlay\": ") + boolText(c.CloseOnPlay) + "\n";
  out += "}";
  return out;
}

void saveConfig(config c) {
  if (!c.Remember) c.Username.clear();
  const std::string bytes = encodeConfig(c);
  const std::string dir = configDir();
  if (dir.empty()) return;  // no settings folder: nothing is saved, as with any failed save
  const std::string path = paths::join(platform::pathStyle(), {dir, "config.json"});
  // One save at a time in this process: an earlier save still flushing its file must not rename
  // it over a later one.
  static std::mutex saving;
  std::lock_guard<std::mutex> lock(saving);
  if (!platform::makeDirs(dir)) return;
  // Each save writes a file of its own, so another launcher saving at the same moment can neither
  // truncate it nor rename it half-written. A name already taken, left by a crashed launcher that
  // had the same process id, is passed over for the next one.
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    const std::string tmp = temporaryPath(path);
    if (!platform::writeNewFileDurably(tmp, bytes)) continue;
    if (!platform::replaceFile(tmp, path)) platform::removeFile(tmp);
    return;
  }
}

}  // namespace settings
