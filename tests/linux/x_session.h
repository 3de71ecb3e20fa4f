// X servers and child processes for the Linux tests.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An Xvfb server on a display number it picks itself (1920 x 1080), for the life of the object.
class xvfbServer {
 public:
  xvfbServer();
  ~xvfbServer();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// openbox on DISPLAY, running once it has taken the screen; stopped with the object.
class openboxSession {
 public:
  openboxSession();
  ~openboxSession();

 private:
  pid_t pid_ = -1;
};

// A program started by the test with extra environment variables (an empty value removes one).
// The destructor kills it if it still runs and reaps it.
class childProcess {
 public:
  childProcess(const std::string& exe, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {});
  ~childProcess();
  childProcess(const childProcess&) = delete;
  childProcess& operator=(const childProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The raw wait status once it has ended within the limit; none otherwise.
  std::optional<int> waitFor(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A window's WM_CLASS as (instance, class); none when it has none.
std::optional<std::pair<std::string, std::string>> wmClass(Display* d, Window w);
