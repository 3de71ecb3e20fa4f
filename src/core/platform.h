// The operating-system services the core relies on, implemented once per platform: src/windows for
// Quellmar.exe and its tests, src/posix for every native build (the Linux launcher, the tools and
// the tests). Paths and strings are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "outcome.h"
#include "paths.h"

namespace platform {

// The path rules of this platform.
paths::style pathStyle();

// The platform's name as the page is told it: "windows" or "linux".
const char* osName();

// The value of an environment variable; empty when it is unset.
std::string envVar(const char* key);

// The per-user folder that holds the settings folder, by this platform's rule: always an absolute
// path; otherwise an error that names what was missing. Windows: "APPDATA", else the system's
// roaming application data folder. Elsewhere (XDG Base Directory): XDG_CONFIG_HOME, else
// HOME/.config; a relative value counts as unset.
outcome::of<std::string> userConfigDir();

// The whole file; an error when it cannot be read or is longer than maxBytes.
outcome::of<std::string> readFile(const std::string& path, std::size_t maxBytes);

// At most maxBytes of the file from `offset` on: empty at or past its end, an error when it cannot
// be read. The file may be open for writing elsewhere.
outcome::of<std::string> readFileFrom(const std::string& path, std::uint64_t offset,
                                      std::size_t maxBytes);

// Creates the folder and any missing parents; success when it exists afterwards.
outcome::of<void> makeDirs(const std::string& path);

// The id of the running process.
unsigned long processId();

// Creates the file, failing when the name is taken, writes the bytes and flushes them to the disk
// before returning. A file it created but could not finish is removed.
outcome::of<void> writeNewFileDurably(const std::string& path, std::string_view bytes);

// Removes the file.
outcome::of<void> removeFile(const std::string& path);

// Renames `from` over `to`, replacing an existing file, as one step on the disk.
outcome::of<void> replaceFile(const std::string& from, const std::string& to);

// The full path of the running executable, links resolved; empty when it cannot be had.
std::string executablePath();

// A path that starts this very program again, even once an upgrade has replaced or removed its
// file where the system allows that: "/proc/self/exe" on Linux, executablePath() on Windows.
std::string selfProgram();

// True when a file, not a folder, is at the path.
bool isFile(const std::string& path);

// Runs the task on a new thread that nobody waits for; an error when no thread could be started.
outcome::of<void> startTask(std::function<void()> task);

}  // namespace platform
