/*
 * Keeps the launcher's settings in a JSON file in the per-user configuration folder. Loading reads
 * the file and decodes it, replacing unknown choices with defaults; saving encodes the record and
 * swaps it in through a temporary file. Both directions drop the username unless it is to be
 * remembered.
 */
#include "config.h"

#include <array>
#include <mutex>

#include "clean_path.h"
#include "json_fields.h"
#include "platform.h"
#include "unicode_space.h"

namespace {
constexpr std::array<std::string_view, 4> kQualities = {"medium", "high", "best", "high8x8"};
constexpr std::array<std::string_view, 4> kDisplays = {"fit", "stretch", "sharp", "auto"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& set, const std::string& v) {
  for (std::string_view s : set)
    if (s == v) return true;
  return false;
}

const char* boolText(bool b) { return b ? "true" : "false"; }
}  // namespace

bool isQuality(const std::string& q) { return contains(kQualities, q); }
bool isDisplay(const std::string& d) { return contains(kDisplays, d); }

std::string configDir() {
  // An unset or empty APPDATA falls back to the platform's own configuration folder.
  std::string base = platform::envVar("APPDATA");
  if (base.empty()) base = platform::userConfigDir();
  return cleanJoin(platform::name(), {base, "Quellmar"});
}

std::string configPath() { return cleanJoin(platform::name(), {configDir(), "config.json"}); }

config decodeConfig(std::string_view bytes) {
  config c;
  decodeFields(bytes, {{"server", &c.Server},
                       {"remember", &c.Remember},
                       {"username", &c.Username},
                       {"fullscreen", &c.Fullscreen},
                       {"quality", &c.Quality},
                       {"display", &c.Display},
                       {"closeOnPlay", &c.CloseOnPlay}});
  c.Server = trimSpace(c.Server);
  // The match is exact and case-sensitive: "high" stays, while "High" becomes "best".
  if (!isQuality(c.Quality)) c.Quality = "best";
  if (!isDisplay(c.Display)) c.Display = "fit";
  if (!c.Remember) c.Username.clear();
  return c;
}

config loadConfig() {
  // A failed read is decoded as empty text, so the caller still gets a config with valid quality
  // and display.
  std::optional<std::string> bytes = platform::readFile(configPath(), kConfigMaxBytes);
  return decodeConfig(bytes ? *bytes : std::string());
}

std::string encodeConfig(const config& c) {
  std::string out = "{\n";
  out += "  \"server\": " + jsonQuote(c.Server) + ",\n";
  out += std::string("  \"remember\": ") + boolText(c.Remember) + ",\n";
  // Optional, so it sits between fixed members: with or without it, the commas stay right.
  if (c.Remember && !c.Username.empty()) out += "  \"username\": " + jsonQuote(c.Username) + ",\n";
  out += std::string("  \"fullscreen\": ") + boolText(c.Fullscreen) + ",\n";
  out += "  \"quality\": " + jsonQuote(c.Quality) + ",\n";
  out += "  \"display\": " + jsonQuote(c.Display) + ",\n";
  out += std::string("  \"closeOnPlay\": ") + boolText(c.CloseOnPlay) + "\n";
  out += "}";
  return out;
}

// Taken by value, so clearing the username leaves the caller's copy alone.
void saveConfig(config c) {
  if (!c.Remember) c.Username.clear();
  const std::string bytes = encodeConfig(c);
  const std::string dir = configDir();
  const std::string path = configPath();
  // Beside the target, so the final replacement stays within one folder.
  const std::string tmp = path + ".tmp";
  // Saves from several request tasks share one temporary file: one at a time, or a rename could
  // publish another save's half-written bytes.
  static std::mutex saving;
  std::lock_guard<std::mutex> lock(saving);
  if (!platform::makeDirs(dir)) return;
  // The new bytes must be complete in the temporary file before it replaces the old one; a failure
  // here leaves the earlier config.json untouched.
  if (!platform::writeFileDurably(tmp, bytes)) return;
  platform::replaceFile(tmp, path);
}
