// The operating-system services the core relies on, one implementation per platform
// (src/posix for native builds and tests, src/windows for the launcher). Paths and texts are UTF-8.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "windows" in the launcher; the name the path rules are chosen by.
const char* name();

// The value of an environment variable; empty when it is unset.
std::string envVar(const char* key);

// The per-user configuration folder the system names when "APPDATA" is empty; may be empty.
std::string userConfigDir();

// The whole file, or none when it cannot be read or is longer than maxBytes.
std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes);

// Creates the folder and any missing parents; true when it exists afterwards.
bool makeDirs(const std::string& path);

// The id of the running process.
unsigned long processId();

// Creates the file, failing when the name is taken, writes the bytes and flushes them to the disk
// before returning. A file it created but could not finish is removed.
bool writeNewFileDurably(const std::string& path, std::string_view bytes);

// Removes the file; true when it was removed.
bool removeFile(const std::string& path);

// Renames `from` over `to`, replacing an existing file, as one step on the disk.
bool replaceFile(const std::string& from, const std::string& to);

// The full path of the running executable, links resolved; empty when it cannot be had.
std::string executablePath();

// Runs the task on a new thread that nobody waits for; false when no thread could be started.
bool startTask(std::function<void()> task);

}  // namespace platform
