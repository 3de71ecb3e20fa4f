// A program of the build started by a test with our environment, natively or under Wine.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include "start_process.h"
#include "wine_path.h"
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

class childProcess {
 public:
  // `program` is the build's Linux path. Throws when the program cannot start.
  childProcess(const std::string& program, const std::vector<std::string>& args) {
#ifdef _WIN32
    std::wstring cmd = L"\"" + winePath(program) + L"\"";
    for (const std::string& a : args) cmd += L" \"" + win::widen(a) + L"\"";
    process_ = startProcess(cmd).process;
#else
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start " + program);
#endif
  }

  // Waits for the end: the exit code, or -1 when the program did not end by itself.
  int wait() {
#ifdef _WIN32
    DWORD code = 0;
    if (WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_.get(), &code))
      return -1;
    return static_cast<int>(code);
#else
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
  }

 private:
#ifdef _WIN32
  kernelHandle process_;
#else
  pid_t pid_ = 0;
#endif
};
