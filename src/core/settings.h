// The launcher's settings: the record, its defaults and value sets, and the settings file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error.h"

namespace settings {

inline constexpr const char* kDefaultQuality = "best";
inline constexpr const char* kDefaultDisplay = "fit";

struct config {
  std::string Server;
  bool Remember = false;
  std::string Username;  // kept only while Remember is true
  bool Fullscreen = false;
  std::string Quality = kDefaultQuality;
  std::string Display = kDefaultDisplay;
  bool CloseOnPlay = true;

  bool operator==(const config&) const = default;
};

bool isQuality(const std::string& q);  // "medium", "high", "best", "high8x8"
bool isDisplay(const std::string& d);  // "fit", "stretch", "sharp", "auto"

// The per-user settings folder: the platform's configuration folder (platform::userConfigDir)
// joined with the product's name; or, when the platform names none, the error that says why.
outcome<std::string> findConfigDir();
// The settings folder, and the files in it; each empty when there is no settings folder. Never a
// path relative to the current folder.
std::string configDir();
std::string configPath();
std::string playerLogPath();  // "ruffle.log"

// A longer settings file counts as unreadable: the launcher never writes one that large.
inline constexpr std::size_t kConfigMaxBytes = 1 << 20;

// Never fails: whatever cannot be read keeps its default. Without a settings folder it gives the
// defaults and says why on stderr.
config loadConfig();
// Writes the whole record or leaves the old file; never reports a failure. Without a settings
// folder it writes nothing.
void saveConfig(config c);

// The exact bytes saveConfig writes.
std::string encodeConfig(const config& c);
// Applies the reader rules and the load invariants to the bytes of a settings file.
config decodeConfig(std::string_view bytes);

}  // namespace settings
