// The launcher's settings: the record, its defaults and value sets, and the settings file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "outcome.h"

namespace settings {

inline constexpr const char* kDefaultQuality = "best";
inline constexpr const char* kDefaultDisplay = "fit";

// The settings as the file keeps them; each member is the file's field of the same name.
struct record {
  std::string server;
  bool remember = false;
  std::string username;  // kept only while remember is true
  bool fullscreen = false;
  std::string quality = kDefaultQuality;
  std::string display = kDefaultDisplay;
  bool closeOnPlay = true;

  bool operator==(const record&) const = default;
};

bool isQuality(const std::string& q);  // "medium", "high", "best", "high8x8"
bool isDisplay(const std::string& d);  // "fit", "stretch", "sharp", "auto"

// The per-user settings folder: the platform's configuration folder (platform::userConfigDir)
// joined with the product's name; or, when the platform names none, the error that says why.
outcome::of<std::string> findDir();
// The settings folder, and a file in it ("config.json" for filePath); each empty when there is no
// settings folder, never a path relative to the current folder.
std::string dir();
std::string fileIn(const char* name);
std::string filePath();

// A longer settings file counts as unreadable: the launcher never writes one that large.
inline constexpr std::size_t kFileMaxBytes = 1 << 20;

// Never fails: whatever cannot be read keeps its default. Without a settings folder it gives the
// defaults and says why on stderr.
record load();
// Writes the whole record or leaves the old file; never reports a failure. Without a settings
// folder it writes nothing.
void save(record r);

// The exact bytes save writes.
std::string encode(const record& r);
// Applies the reader rules and the load invariants to the bytes of a settings file.
record decode(std::string_view bytes);

}  // namespace settings
