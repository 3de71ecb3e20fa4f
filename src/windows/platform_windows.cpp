// The platform services of the core, on Win32.
#include <process.h>
#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "folder_chain.h"
#include "platform.h"
#include "strconv.h"
#include "system_message.h"
#include "unique_handle.h"

namespace platform {

namespace {
// What failed, with the system's reason from the last error.
outcome::error failure(const std::string& what) {
  return outcome::error::other(what + ": " + win::systemMessage(GetLastError()));
}
}  // namespace

paths::style pathStyle() {
  return paths::style::windows;
}

const char* osName() {
  return "windows";
}

std::string envVar(const char* key) {
  std::wstring k = win::widen(key);
  DWORD n = GetEnvironmentVariableW(k.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(k.c_str(), v.data(), n);
  v.resize(n);
  return win::narrow(v);
}

outcome::of<std::string> userConfigDir() {
  const std::string appData = envVar("APPDATA");
  if (paths::isAbsolute(paths::style::windows, appData))
    return outcome::of<std::string>::ok(appData);
  // The folder "APPDATA" normally names, asked of the system when the variable is missing (a
  // process started with a bare environment). Not verified: the first save creates it.
  coTaskString known;
  const HRESULT hr =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, known.put());
  std::string folder = SUCCEEDED(hr) ? win::narrow(orEmpty(known)) : std::string();
  if (paths::isAbsolute(paths::style::windows, folder))
    return outcome::of<std::string>::ok(std::move(folder));
  std::string why = appData.empty() ? "APPDATA is unset or empty"
                                    : "APPDATA is not an absolute path (\"" + appData + "\")";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return outcome::error::other(
      "no settings folder: " + why + " and the system names no roaming application data " +
      "folder (SHGetKnownFolderPath: " + (SUCCEEDED(hr) ? "\"" + folder + "\"" : code) + ")");
}

outcome::of<std::string> readFile(const std::string& path, std::size_t maxBytes) {
  kernelHandle f(CreateFileW(win::widen(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return failure("cannot open " + path);
  const auto tooLong = [&] {
    return outcome::error::other(path + " is longer than " + std::to_string(maxBytes) + " bytes");
  };
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.get(), &size)) return failure("cannot read " + path);
  if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) return tooLong();
  std::string data;
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) return failure("cannot read " + path);
    if (got == 0) break;
    data.append(buf, got);
    if (data.size() > maxBytes) return tooLong();  // grew while we read
  }
  return data;
}

outcome::of<std::string> readFileFrom(const std::string& path, std::uint64_t offset,
                                      std::size_t maxBytes) {
  kernelHandle f(CreateFileW(win::widen(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return failure("cannot open " + path);
  // Sized by what the file holds now: it is looked at often and seldom grows.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.get(), &size)) return failure("cannot read " + path);
  auto held = static_cast<std::uint64_t>(size.QuadPart);
  std::size_t want =
      held > offset ? static_cast<std::size_t>(std::min<std::uint64_t>(held - offset, maxBytes))
                    : 0;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(f.get(), at, nullptr, FILE_BEGIN)) return failure("cannot read " + path);
  std::string data(want, '\0');
  std::size_t got = 0;
  while (got < want) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(want - got, 1u << 20));
    if (!ReadFile(f.get(), data.data() + got, chunk, &n, nullptr))
      return failure("cannot read " + path);
    if (n == 0) break;
    got += n;
  }
  data.resize(got);
  return data;
}

namespace {
bool isDirectory(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

outcome::of<void> makeDirs(const std::string& path) {
  const std::wstring wpath = win::widen(path);
  const auto made = [&](const std::wstring& last, DWORD code) -> outcome::of<void> {
    if (isDirectory(last)) return {};
    return outcome::error::other("cannot create the folder " + path + ": " +
                                 (code ? win::systemMessage(code) : "a file has its name"));
  };
  if (wpath.empty()) return outcome::error::other("cannot create a folder without a name");
  std::vector<std::wstring> chain = win::folderChain(wpath);
  if (chain.empty()) return made(wpath, ERROR_PATH_NOT_FOUND);  // a root only
  // Created one level at a time below the nearest one that exists. A file in the way makes the
  // next level fail; another process creating the same folder meanwhile does not.
  std::size_t next = chain.size();
  while (next > 0 && GetFileAttributesW(chain[next - 1].c_str()) == INVALID_FILE_ATTRIBUTES) --next;
  DWORD code = 0;
  for (; next < chain.size(); ++next)
    if (!CreateDirectoryW(chain[next].c_str(), nullptr) &&
        (code = GetLastError()) != ERROR_ALREADY_EXISTS)
      break;
  return made(chain.back(), code == ERROR_ALREADY_EXISTS ? 0 : code);
}

unsigned long processId() {
  return GetCurrentProcessId();
}

namespace {
// Success, or false with the last error set.
bool writeAllAndFlush(HANDLE f, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    DWORD wrote = 0;
    if (!WriteFile(f, bytes.data(), chunk, &wrote, nullptr)) return false;
    if (wrote == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(wrote);
  }
  // The data must be on the disk before a rename makes it the file that others read.
  return FlushFileBuffers(f) != 0;
}
}  // namespace

outcome::of<void> writeNewFileDurably(const std::string& path, std::string_view bytes) {
  const std::wstring wpath = win::widen(path);
  kernelHandle f(CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return failure("cannot create " + path);
  if (writeAllAndFlush(f.get(), bytes)) return {};
  outcome::error e = failure("cannot write " + path);
  f.reset();  // opened without sharing: it can only be deleted once closed
  DeleteFileW(wpath.c_str());
  return e;
}

outcome::of<void> removeFile(const std::string& path) {
  if (DeleteFileW(win::widen(path).c_str())) return {};
  return failure("cannot remove " + path);
}

outcome::of<void> replaceFile(const std::string& from, const std::string& to) {
  const std::wstring source = win::widen(from), target = win::widen(to);
  // Refused while another process has the target open or is replacing it at that moment (a
  // second launcher saving, a virus scanner); that passes within milliseconds, so a few short
  // retries keep the save instead of losing it.
  constexpr int kRetries = 20;
  for (int retry = 0;; ++retry) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    DWORD code = GetLastError();
    if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || retry == kRetries)
      return outcome::error::other("cannot rename " + from + " to " + to + ": " +
                                   win::systemMessage(code));
    Sleep(10);
  }
}

namespace {

// The path the system started the executable from, links not resolved; empty on failure.
std::wstring modulePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    // Cut short: a larger buffer, up to the longest path Windows has.
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

// "\\?\C:\x" -> "C:\x", "\\?\UNC\host\share" -> "\\host\share".
std::wstring withoutVerbatimPrefix(std::wstring p) {
  if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + p.substr(7);
  if (p.rfind(L"\\\\?\\", 0) == 0) return p.substr(4);
  return p;
}
}  // namespace

// The path the system gives when the link cannot be followed.
std::string executablePath() {
  std::wstring path = modulePath();
  if (path.empty()) return {};
  kernelHandle f(CreateFileW(path.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!f) return win::narrow(path);
  DWORD n = GetFinalPathNameByHandleW(f.get(), nullptr, 0, FILE_NAME_NORMALIZED);
  if (n == 0) return win::narrow(path);
  std::wstring final(n, L'\0');
  n = GetFinalPathNameByHandleW(f.get(), final.data(), n, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= final.size()) return win::narrow(path);
  final.resize(n);
  return win::narrow(withoutVerbatimPrefix(final));
}

std::string selfProgram() {
  return executablePath();
}

bool isFile(const std::string& path) {
  DWORD attrs = GetFileAttributesW(win::widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {
unsigned __stdcall runTask(void* arg) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(arg));
  (*task)();
  return 0;
}
}  // namespace

// A thread of Windows' own rather than a detached std::thread: the POSIX-thread layer of the
// MinGW runtime races between a thread's end and its detach, and under many short tasks that
// crashed a new thread at its start or made detach throw.
outcome::of<void> startTask(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // Nobody waits for the thread, so its handle is closed on return.
  kernelHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, runTask, owned.get(), 0, nullptr)));
  if (!thread)
    return outcome::error::other(std::string("cannot start a thread: ") + std::strerror(errno));
  owned.release();
  return {};
}

}  // namespace platform
