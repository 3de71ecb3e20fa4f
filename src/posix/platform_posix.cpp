// The platform services of every native build: the Linux launcher, the tools and the tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// An unset variable and one set to the empty string both give "", so callers cannot tell them
// apart.
std::string envVar(const char* key) {
  const char* v = std::getenv(key);
  return v ? v : "";
}

namespace {
// What failed, with the system's reason from errno.
outcome::error failure(const std::string& what) {
  // Reads errno, so it has to run before a later call, such as close, can overwrite it.
  return outcome::error::other(what + ": " + std::strerror(errno));
}

// Why a variable gave no folder, for the developer's message.
std::string whyNot(const char* key, const std::string& value) {
  if (value.empty()) return std::string(key) + " is unset or empty";
  return std::string(key) + " is not an absolute path (\"" + value + "\")";
}
}  // namespace

// A relative value is passed over like an empty one: with XDG_CONFIG_HOME set to "conf" and HOME
// to "/home/u", the answer is .config under /home/u. The folder is neither created nor looked for
// here.
outcome::of<std::string> userConfigDir() {
  const std::string xdg = envVar("XDG_CONFIG_HOME");
  if (paths::isAbsolute(paths::style::posix, xdg)) return outcome::of<std::string>::ok(xdg);
  const std::string home = envVar("HOME");
  if (paths::isAbsolute(paths::style::posix, home))
    return outcome::of<std::string>::ok(paths::join(paths::style::posix, {home, ".config"}));
  return outcome::error::other("no settings folder: " + whyNot("XDG_CONFIG_HOME", xdg) + " and " +
                               whyNot("HOME", home));
}

// Reads until the end of the file without asking for its size first. A file of exactly maxBytes is
// returned whole; one byte more is an error, not a shortened text.
outcome::of<std::string> readFile(const std::string& path, std::size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure("cannot open " + path);
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      outcome::error e = failure("cannot read " + path);
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > maxBytes) {
      ::close(fd);
      return outcome::error::other(path + " is longer than " + std::to_string(maxBytes) + " bytes");
    }
  }
  ::close(fd);
  return data;
}

// Unlike readFile, a long remainder is cut, not refused: with 1000 bytes in the file, offset 900
// and maxBytes 64, it returns bytes 900 to 963. An offset at or past the end gives an empty
// string, not an error.
outcome::of<std::string> readFileFrom(const std::string& path, std::uint64_t offset,
                                      std::size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure("cannot open " + path);
  // Sized by what the file holds now: it is looked at often and seldom grows.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    outcome::error e = failure("cannot read " + path);
    ::close(fd);
    return e;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  // Compared before subtracting: size - offset is unsigned and would wrap to a huge count for a
  // file shorter than offset.
  std::size_t want =
      size > offset ? static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, maxBytes))
                    : 0;
  std::string data(want, '\0');
  std::size_t got = 0;
  int readError = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, data.data() + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    // Zero here means the file shrank after fstat: the bytes read so far are kept, and the resize
    // below drops the unfilled rest.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (readError)
    return outcome::error::other("cannot read " + path + ": " + std::strerror(readError));
  data.resize(got);
  return data;
}

outcome::of<void> makeDirs(const std::string& path) {
  std::error_code ec, look;
  // Its error code only words the message. Success is judged by whether the folder is there
  // afterwards, so one that already existed or that another process made meanwhile is no failure.
  std::filesystem::create_directories(path, ec);
  // The overloads that take an error code: a folder that cannot even be looked at is an error
  // like any other, not an exception.
  if (std::filesystem::is_directory(path, look)) return {};
  return outcome::error::other("cannot create the folder " + path + ": " +
                               (ec ? ec.message() : std::string("a file has its name")));
}

unsigned long processId() {
  return static_cast<unsigned long>(::getpid());
}

// The name must be free: O_EXCL turns an existing file into an error and leaves it untouched. The
// unlink after a failed write therefore only removes what this call created.
outcome::of<void> writeNewFileDurably(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot create " + path);
  const char* p = bytes.data();
  size_t left = bytes.size();
  int err = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so ENOSPC stands in as the reason.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err) return {};
  ::unlink(path.c_str());
  return outcome::error::other("cannot write " + path + ": " + std::strerror(err));
}

outcome::of<void> removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return {};
  return failure("cannot remove " + path);
}

outcome::of<void> replaceFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return failure("cannot rename " + from + " to " + to);
}

std::string executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "" : p.string();
}

// The running image itself: the path it was started from may since have been replaced or removed
// by an upgrade (the link then reads "<path> (deleted)").
std::string selfProgram() {
  return "/proc/self/exe";
}

// stat follows symbolic links, so a dangling one gives false. Whatever exists and is not a folder
// counts, devices and pipes included.
bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The thread is detached and cannot be joined, so the task must keep alive whatever it uses. An
// exception that escapes the task ends the program; only a failure to start the thread is caught
// here.
outcome::of<void> startTask(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
    return {};
  } catch (const std::system_error& e) {
    return outcome::error::other(std::string("cannot start a thread: ") + e.what());
  }
}

}  // namespace platform
