// The server file: "server.txt" beside the executable fixes the game server at start. Also the
// path functions it needs, which take the platform name: "windows" separates with "\" and "/" and
// knows drive roots such as "C:"; "darwin" adds the application-bundle rule; any other name uses
// "/" only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config.h"

inline constexpr std::size_t kServerFileMaxBytes = 4096;

// The part up to and including the last separator, and the rest.
std::pair<std::string, std::string> pathSplit(std::string_view platform, std::string_view path);
// The folder that holds the path: C:\Games\a.exe -> C:\Games, C:\a.exe -> C:\, /a -> /, a -> "".
std::string pathParent(std::string_view platform, std::string_view path);
// The last element, trailing separators ignored.
std::string pathBase(std::string_view platform, std::string_view path);
// The base without trailing separators, then each element after one separator.
std::string pathJoin(std::string_view platform, std::string_view base,
                     const std::vector<std::string>& elements);

// The server files to try for an executable, in order: none, one, or (in a bundle) two.
std::vector<std::string> serverFileCandidates(std::string_view platform, std::string_view exe);

// The first line that is neither empty nor a "#" comment, trimmed; empty when there is none.
std::string parseServerFile(std::string_view bytes);

// The canonical address from the first of these files that yields one, or empty. A file that
// cannot be read, is longer than 4096 bytes, or whose address line is rejected is passed over.
std::string serverFromFiles(const std::vector<std::string>& candidates);
// The same for the candidates beside the running executable.
std::string serverFromFile();

// Puts the address of the first candidate that yields one into cfg, saving the settings when it
// changed, and gives where the server address came from: "file", "config" or empty.
std::string applyServerFile(config& cfg, const std::vector<std::string>& candidates);
// The same for the candidates beside the running executable.
std::string applyServerFile(config& cfg);
