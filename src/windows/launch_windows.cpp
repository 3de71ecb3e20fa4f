#include "launch_windows.h"

#include <cstdint>
#include <memory>

#include "child_environment.h"
#include "game_windows.h"
#include "launch_program.h"
#include "layout.h"
#include "paths.h"
#include "paths_machine.h"
#include "platform.h"
#include "settings.h"
#include "strconv.h"
#include "system_dpi.h"
#include "system_message.h"
#include "unique_handle.h"

namespace win {

namespace {

class windowsPlayer : public launch::playerProcess {
 public:
  windowsPlayer(kernelHandle process, DWORD pid, bool logged)
      : process_(std::move(process)), pid_(pid), logged_(logged) {}

  uint32_t pid() const override { return pid_; }
  bool writesLog() const override { return logged_; }

  std::optional<uint32_t> waitExit() override {
    if (WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
    return code;
  }

  void terminate() override { TerminateProcess(process_.get(), 1); }

  // The window search leaves out the helper window the player shows long
  // before the game window.
  bool windowShown() override { return !gameWindows(pid_).empty(); }

  HANDLE handle() const { return process_.get(); }

 private:
  kernelHandle process_;  // held until the wait ends, so the id cannot pass to
                          // another process
  DWORD pid_;
  bool logged_;
};

// An attribute list naming exactly the handles the child may inherit.
class handleListAttribute {
 public:
  explicit handleListAttribute(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buf_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~handleListAttribute() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  handleListAttribute(const handleListAttribute&) = delete;
  handleListAttribute& operator=(const handleListAttribute&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // must outlive the list, which points into it
  std::vector<char> buf_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

launch::workAreaInfo workArea() {
  int dpi = systemDPI();
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return launch::scaledWorkArea(0, 0, dpi);
  // Differences as the system's 32-bit integers: a nonsense rectangle must not
  // overflow.
  auto w = static_cast<int32_t>(int64_t{r.right} - r.left);
  auto h = static_cast<int32_t>(int64_t{r.bottom} - r.top);
  return launch::scaledWorkArea(w, h, dpi);
}

void startHelperProgram(const std::wstring& program, HANDLE process, DWORD pid, HANDLE log) {
  std::optional<std::wstring> cmd = commandLine(program, {"--game-window", std::to_string(pid)});
  if (!cmd) return;
  // The helper finds the player by id, perhaps only after the player has ended and the launcher
  // has let go of it; an inherited handle keeps the process object, and with it the id, from
  // passing to another program while the helper runs. Rights to wait and ask only.
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
    return;
  kernelHandle held(copy);  // the helper has its own once started
  HANDLE logCopy = nullptr;
  if (log && !DuplicateHandle(GetCurrentProcess(), log, GetCurrentProcess(), &logCopy, 0, TRUE,
                              DUPLICATE_SAME_ACCESS))
    logCopy = nullptr;
  kernelHandle heldLog(logCopy);
  std::vector<HANDLE> inherited{held.get()};
  if (heldLog) inherited.push_back(heldLog.get());
  handleListAttribute attrs(inherited);
  // Without the list every inheritable handle of the launcher would pass to the helper.
  if (!attrs.get()) return;
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.lpAttributeList = attrs.get();
  if (heldLog) {
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = heldLog.get();
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), cmd->data(), nullptr, nullptr, TRUE,
                      CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                      &si.StartupInfo, &pi))
    return;
  // The helper is let go: both handles close here.
  kernelHandle thread(pi.hThread), helperProcess(pi.hProcess);
}

namespace {

outcome::of<std::string> playerProgram() {
  return launch::playerBeside(
      platform::executablePath(), "ruffle.exe",
      "Hãy giải nén đầy đủ tệp Quellmar-Windows.zip (không chạy trực tiếp "
      "trong tệp zip) và kiểm tra phần mềm diệt virus không xoá ruffle.exe.");
}
}  // namespace

std::wstring quoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: then each is doubled and
    // the quote escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Before the closing quote they are doubled too.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::optional<std::wstring> commandLine(const std::wstring& program,
                                        const std::vector<std::string>& args) {
  if (program.find(L'\0') != std::wstring::npos) return std::nullopt;
  // The program name is parsed without escapes; a path holds no quote.
  std::wstring cmd = L"\"" + program + L"\"";
  for (const std::string& a : args) {
    if (a.find('\0') != std::string::npos) return std::nullopt;
    cmd += L" " + quoteArgument(widen(a));
  }
  return cmd;
}

outcome::of<std::shared_ptr<launch::playerProcess>> startPlayerWith(
    const std::string& exe, const std::vector<std::string>& args, const std::string& log,
    const helperStart& helper) {
  using playerStart = outcome::of<std::shared_ptr<launch::playerProcess>>;
  // A folder that cannot be made leaves the log unopened, and the player's output discarded.
  (void)platform::makeDirs(paths::parent(paths::style::windows, log));

  // Inheritable, but only through the explicit list below, so no other child
  // picks them up.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Shared for writing and deleting: a second launch must be able to empty the
  // log while the player of an earlier launch still writes into it.
  kernelHandle logFile(CreateFileW(widen(log).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Emptied through the handle rather than by CREATE_ALWAYS, which refuses
  // hidden files.
  if (logFile && !SetEndOfFile(logFile.get())) logFile.reset();
  kernelHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr));

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  HANDLE out = logFile ? logFile.get() : nul.get();
  std::vector<HANDLE> inherited;
  if (out) inherited.push_back(out);
  if (nul && nul.get() != out) inherited.push_back(nul.get());
  std::unique_ptr<handleListAttribute> attrs;
  DWORD flags = CREATE_NEW_PROCESS_GROUP;
  BOOL inheritHandles = FALSE;
  if (!inherited.empty()) {
    attrs = std::make_unique<handleListAttribute>(inherited);
    // Without the list every inheritable handle of the launcher would pass to
    // the player.
    if (attrs->get()) {
      si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
      si.StartupInfo.hStdInput = nul.get();
      si.StartupInfo.hStdOutput = out;
      si.StartupInfo.hStdError = out;
      si.lpAttributeList = attrs->get();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
      inheritHandles = TRUE;
    }
  }

  std::wstring program = widen(exe);
  std::optional<std::wstring> cmd = commandLine(program, args);
  if (!cmd)
    return playerStart::fail(outcome::error::other(
        "the player's path or an argument holds a NUL character, which would cut its command "
        "line short"));
  std::wstring dir = widen(paths::parent(paths::style::windows, exe));
  // The player colours its log with terminal escape codes unless NO_COLOR is set and not empty.
  std::wstring env = environmentBlock(ownEnvironment(), {{L"NO_COLOR", L"1"}});
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), cmd->data(), nullptr, nullptr, inheritHandles,
                      flags | CREATE_UNICODE_ENVIRONMENT, env.data(),
                      dir.empty() ? nullptr : dir.c_str(), &si.StartupInfo, &pi))
    return playerStart::fail(outcome::error::other(systemMessage(GetLastError())));
  kernelHandle thread(pi.hThread);
  auto player = std::make_shared<windowsPlayer>(kernelHandle(pi.hProcess), pi.dwProcessId,
                                                static_cast<bool>(logFile));
  // The helper reads the log through a file object of its own: one shared with the player's
  // output would move the position the player writes at.
  kernelHandle logReader;
  if (logFile)
    logReader.reset(CreateFileW(widen(log).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (helper) helper(player->handle(), pi.dwProcessId, logReader.get());
  // The thread, log and NUL handles close here; the player writes through its
  // own copies.
  return playerStart::ok(std::move(player));
}

outcome::of<std::shared_ptr<launch::playerProcess>> startPlayer(
    const std::string& exe, const std::vector<std::string>& args, const std::string& log,
    const std::string& helper) {
  return startPlayerWith(exe, args, log, [&helper](HANDLE process, DWORD pid, HANDLE playerLog) {
    if (!helper.empty()) startHelperProgram(widen(helper), process, pid, playerLog);
  });
}

launch::ops windowsLaunchOps() {
  launch::ops ops;
  ops.playerProgram = playerProgram;
  ops.workArea = workArea;
  // Ruffle's backends on Windows (render/wgpu/src/clap.rs), OpenGL the most compatible.
  ops.graphicsBackends = {launch::kDefaultBackend, "dx12", "vulkan", "gl"};
  // What draws depends on this machine's graphics: kept beside the browser's data, out of the
  // roaming settings and out of the settings file other versions read.
  ops.graphicsMemoryPath = [] {
    std::string dir = paths::machineDataDir(platform::envVar("LOCALAPPDATA"), settings::dir());
    return paths::join(paths::style::windows, {dir, "graphics.txt"});
  };
  ops.startPlayer = startPlayer;
  return ops;
}

}  // namespace win
