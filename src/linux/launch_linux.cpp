#include "launch_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "launch_program.h"
#include "paths.h"
#include "pidfd.h"
#include "platform.h"
#include "screen_metrics.h"
#include "settings.h"
#include "x11_windows.h"

extern char** environ;

namespace lnx {

namespace {

std::string systemMessage(int code) {
  return std::string(std::strerror(code)) + " (" + std::to_string(code) + ")";
}

class linuxPlayer : public launch::playerProcess {
 public:
  linuxPlayer(pid_t pid, uniqueFd pidfd, bool logged)
      : pid_(pid), pidfd_(std::move(pidfd)), logged_(logged) {}

  uint32_t pid() const override { return static_cast<uint32_t>(pid_); }
  int pidfd() const { return pidfd_.get(); }
  bool writesLog() const override { return logged_; }

  // Reaps the player: the launcher is its parent while it runs. It is first waited for without
  // being reaped, so that terminate() never signals an id that has passed to another process.
  std::optional<uint32_t> waitExit() override {
    siginfo_t info{};
    for (int flags : {WEXITED | WNOWAIT, WEXITED}) {
      std::unique_lock lock(reapMu_, std::defer_lock);
      if (!(flags & WNOWAIT)) lock.lock();
      for (;;) {
        int r = pidfd_ ? waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, flags)
                       : waitid(P_PID, static_cast<id_t>(pid_), &info, flags);
        if (r == 0) break;
        if (errno != EINTR) return std::nullopt;
      }
      if (!(flags & WNOWAIT)) reaped_ = true;
    }
    // A signal is reported as a shell does: 128 plus its number.
    if (info.si_code == CLD_EXITED) return static_cast<uint32_t>(info.si_status);
    return 128u + static_cast<uint32_t>(info.si_status);
  }

  void terminate() override {
    std::lock_guard lock(reapMu_);
    if (reaped_) return;
    if (pidfd_)
      pidfd_send_signal(pidfd_.get(), SIGKILL, nullptr, 0);
    else
      kill(pid_, SIGKILL);
    // The player leads a session and a process group of its own, and its dialogs (its crash box
    // among them) are processes it started in that group: they end with it. Its id, and with it
    // the group's, is not free for reuse until it is reaped, which the lock holds off.
    kill(-pid_, SIGKILL);
  }

  bool windowShown() override {
    std::lock_guard lock(mu_);
    // One connection for the whole watch, opened at its first tick.
    if (!x_) x_ = std::make_unique<x11Connection>();
    return !gameWindows(*x_, pid_).empty();
  }

 private:
  pid_t pid_;
  uniqueFd pidfd_;
  bool logged_;
  std::mutex mu_;
  std::unique_ptr<x11Connection> x_;
  std::mutex reapMu_;
  bool reaped_ = false;
};

// posix_spawn's file actions and attributes, released on every way out.
struct spawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  spawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~spawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

outcome::of<std::string> playerProgram() {
  return launch::playerBeside(
      platform::executablePath(), "ruffle",
      "Hãy giải nén đầy đủ gói Quellmar cho Linux và kiểm tra ruffle có quyền chạy.");
}

// Starts "<program> --game-window <pid>", handing it the player's pidfd and log (when there are
// ones), and reaps it when it ends; failures are ignored.
void startHelperProgram(const std::string& program, pid_t player, int pidfd, int logFd) {
  // The helper finds the player by id, perhaps only after the launcher has reaped it; the pidfd
  // it inherits keeps it on that very process.
  auto spawned = spawnDetached(program, {"--game-window", std::to_string(player)}, std::string(),
                               -1, pidfd, logFd);
  if (spawned.err) return;
  pid_t pid = *spawned.value;
  // Reaped when it ends, so that it leaves no zombie behind while the launcher runs. Without a
  // thread for that it stays a zombie until the launcher ends, which reaps nothing else.
  (void)platform::startTask([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  });
}

}  // namespace

std::vector<std::string> childEnvironment(char** env) {
  // winit opens a Wayland window when either variable is set, and the helper can only brand an
  // X11 one. The player's log (tracing-subscriber) is coloured unless NO_COLOR is non-empty.
  auto dropped = [](std::string_view kv) {
    for (std::string_view name : {"WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "NO_COLOR="})
      if (kv.substr(0, name.size()) == name) return true;
    return false;
  };
  std::vector<std::string> out;
  for (char** e = env; e && *e; ++e)
    if (!dropped(*e)) out.emplace_back(*e);
  out.emplace_back("NO_COLOR=1");
  return out;
}

outcome::of<pid_t> spawnDetached(const std::string& exe, const std::vector<std::string>& args,
                                 const std::string& dir, int outFd, int heldFd, int inFd) {
  using spawned = outcome::of<pid_t>;
  for (const std::string& a : args)
    if (a.find('\0') != std::string::npos)
      return spawned::fail(outcome::error::other("an argument holds a NUL character"));
  spawnSetup s;
  if (inFd >= 0)
    posix_spawn_file_actions_adddup2(&s.actions, inFd, 0);
  else
    posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&s.actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&s.actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&s.actions, 1, 2);
  if (heldFd >= 0) posix_spawn_file_actions_adddup2(&s.actions, heldFd, kHeldPidfd);
  // Whatever the launcher, GTK or WebKit hold open stays with them.
  posix_spawn_file_actions_addclosefrom_np(&s.actions, heldFd >= 0 ? kHeldPidfd + 1 : 3);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&s.actions, dir.c_str());
  // A session of its own: the program outlives the launcher and its terminal. Signal mask and
  // dispositions start fresh rather than as the launcher's threads left them.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setflags(&s.attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = childEnvironment(environ);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &s.actions, &s.attr, argv.data(), envp.data());
  if (rc != 0) return spawned::fail(outcome::error::other(systemMessage(rc)));
  return spawned::ok(pid);
}

outcome::of<std::shared_ptr<launch::playerProcess>> startPlayer(
    const std::string& exe, const std::vector<std::string>& args, const std::string& log,
    const std::string& helper) {
  using playerStart = outcome::of<std::shared_ptr<launch::playerProcess>>;
  // A folder that cannot be made leaves the log unopened, and the player's output discarded.
  (void)platform::makeDirs(paths::parent(paths::style::posix, log));
  // The log may hold the movie's address, which carries the login token: the user's alone.
  // An existing one is narrowed too, unless it is no plain file (a link to /dev/null, say).
  uniqueFd logFd(open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  struct stat st {};
  if (logFd && fstat(logFd.get(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(logFd.get(), 0600);
  auto started = spawnDetached(exe, args, paths::parent(paths::style::posix, exe), logFd.get());
  const bool logged = static_cast<bool>(logFd);
  // The helper reads the very file the player writes, through a description of its own.
  uniqueFd logReader;
  if (logged)
    logReader.reset(
        open(("/proc/self/fd/" + std::to_string(logFd.get())).c_str(), O_RDONLY | O_CLOEXEC));
  // The player writes through its own copy.
  logFd.reset();
  if (started.err) return playerStart::fail(*started.err);
  pid_t pid = *started.value;
  // The player is our child and unreaped, so its id cannot pass to another process before this.
  auto player = std::make_shared<linuxPlayer>(pid, uniqueFd(pidfd_open(pid, 0)), logged);
  if (!helper.empty()) startHelperProgram(helper, pid, player->pidfd(), logReader.get());
  return playerStart::ok(std::move(player));
}

launch::ops linuxLaunchOps() {
  launch::ops ops;
  ops.playerProgram = playerProgram;
  ops.workArea = workArea;
  // Ruffle's backends on Linux (render/wgpu/src/clap.rs; DirectX is Windows only), OpenGL the most
  // compatible.
  ops.graphicsBackends = {launch::kDefaultBackend, "vulkan", "gl"};
  // Beside the settings, in a file of its own that the settings file's readers never see.
  ops.graphicsMemoryPath = [] {
    std::string dir = settings::dir();
    return dir.empty() ? std::string() : paths::join(paths::style::posix, {dir, "graphics.txt"});
  };
  ops.startPlayer = startPlayer;
  return ops;
}

}  // namespace lnx
