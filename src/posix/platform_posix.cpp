// The platform services of every native build: the Linux launcher, the tools and the tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform.h"

namespace platform {

paths::style pathStyle() {
  return paths::style::posix;
}

const char* osName() {
  return "linux";
}

std::string envVar(const char* key) {
  const char* v = std::getenv(key);
  return v ? v : "";
}

namespace {
// Why a variable gave no folder, for the developer's message.
std::string whyNot(const char* key, const std::string& value) {
  if (value.empty()) return std::string(key) + " is unset or empty";
  return std::string(key) + " is not an absolute path (\"" + value + "\")";
}
}  // namespace

outcome<std::string> userConfigDir() {
  const std::string xdg = envVar("XDG_CONFIG_HOME");
  if (paths::isAbsolute(paths::style::posix, xdg)) return outcome<std::string>::ok(xdg);
  const std::string home = envVar("HOME");
  if (paths::isAbsolute(paths::style::posix, home))
    return outcome<std::string>::ok(paths::join(paths::style::posix, {home, ".config"}));
  return outcome<std::string>::fail(error::other(
      "no settings folder: " + whyNot("XDG_CONFIG_HOME", xdg) + " and " + whyNot("HOME", home)));
}

std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<size_t>(in.gcount()));
    if (data.size() > maxBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return data;
}

std::optional<std::string> readFileFrom(const std::string& path, std::uint64_t offset,
                                        std::size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Sized by what the file holds now: it is looked at often and seldom grows.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  std::size_t want =
      size > offset ? static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, maxBytes))
                    : 0;
  std::string data(want, '\0');
  std::size_t got = 0;
  bool ok = true;
  while (got < want) {
    ssize_t n = ::pread(fd, data.data() + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  data.resize(got);
  return data;
}

bool makeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

unsigned long processId() {
  return static_cast<unsigned long>(::getpid());
}

bool writeNewFileDurably(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "" : p.string();
}

bool startTask(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace platform
