/*
 * Starts and stops the processes the tests need, and reads a window's class. All of them go
 * through spawn, which forks and executes with an adjusted copy of the caller's environment. The
 * two server constructors block until their process is usable: Xvfb reports its display number
 * down a pipe, openbox creates a ready file. openbox finds its screen through the inherited
 * DISPLAY, so that must be set first. Every process is reaped exactly once, and childProcess keeps
 * the status to know when that has happened.
 */
#include "x_session.h"

#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "wait_for.h"

extern char** environ;

namespace {

pid_t spawn(const std::string& exe, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env, int keepFd = -1) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // A variable named in env is dropped here and added back below only if its value is not empty.
    if (!env.count(kv.substr(0, kv.find('=')))) vars.push_back(kv);
  }
  for (auto& [k, v] : env)
    if (!v.empty()) vars.push_back(k + "=" + v);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())}, envp;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  // All strings and arrays are built before the fork, because the child of a threaded process may
  // only make async-signal-safe calls until it executes.
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keepFd) close(fd);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  // A pid of -1 would make kill signal every process it may reach.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

xvfbServer::xvfbServer() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = spawn("/usr/bin/Xvfb",
               {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten",
                "tcp", "-noreset"},
               {}, fds[1]);
  // With the parent's write end closed, the read below sees end of file if Xvfb dies early instead
  // of blocking forever.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
}

xvfbServer::~xvfbServer() {
  stop(pid_);
}

openboxSession::openboxSession() {
  // openbox announces itself on the root window before it is done starting, and a window mapped
  // in between stays unmanaged; the command given with --startup runs once it is ready.
  std::string ready = std::filesystem::temp_directory_path() /
                      ("qlm-openbox-" + std::to_string(getpid()) + "-ready");
  std::filesystem::remove(ready);
  pid_ = spawn("/usr/bin/openbox", {"--sm-disable", "--startup", "touch " + ready}, {});
  bool up = waitFor([&] { return std::filesystem::exists(ready); });
  std::filesystem::remove(ready);
  if (!up) throw std::runtime_error("openbox did not start");
}

openboxSession::~openboxSession() {
  stop(pid_);
}

childProcess::childProcess(const std::string& exe, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env)
    : pid_(spawn(exe, args, env)) {}

childProcess::~childProcess() {
  // Once reaped, the pid may belong to another process, so it is signalled only while no status is
  // stored.
  if (!status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> childProcess::waitFor(std::chrono::milliseconds limit) {
  if (status_) return status_;
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) return status_ = status;
    if (r < 0 || std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<std::pair<std::string, std::string>> wmClass(Display* d, Window w) {
  XClassHint cls{};
  if (!XGetClassHint(d, w, &cls)) return std::nullopt;
  std::pair<std::string, std::string> out{cls.res_name ? cls.res_name : "",
                                          cls.res_class ? cls.res_class : ""};
  XFree(cls.res_name);
  XFree(cls.res_class);
  return out;
}
