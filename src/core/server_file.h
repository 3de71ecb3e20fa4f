// The server file: "server.txt" beside the executable fixes the game server at start.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paths.h"
#include "settings_store.h"

namespace server {

inline constexpr std::size_t kServerFileMaxBytes = 4096;

// The server files to try for an executable, in order: none for an empty path, else the one
// beside it.
std::vector<std::string> serverFileCandidates(paths::style st, std::string_view exe);

// The first line that is neither empty nor a "#" comment, trimmed; empty when there is none.
std::string parseServerFile(std::string_view bytes);

// The canonical address from the first of these files that yields one, or empty. A file that
// cannot be read, is longer than 4096 bytes, or whose address line is rejected is passed over.
std::string serverFromFiles(const std::vector<std::string>& candidates);
// The same for the candidates beside the running executable.
std::string serverFromFile();

// Puts the address of the first candidate that yields one into the stored settings, which the
// store saves when it changed, and gives where the server address came from: "file", "config" or
// empty.
std::string applyServerFile(settings::store& store, const std::vector<std::string>& candidates);
// The same for the candidates beside the running executable.
std::string applyServerFile(settings::store& store);

}  // namespace server
