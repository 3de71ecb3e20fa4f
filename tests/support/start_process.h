// Windows tests only: starts a program of the build and hands back its process.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "unique_handle.h"

struct startedProcess {
  kernelHandle process;
  DWORD pid = 0;
};

// `cmd` is the whole command line; `workDir` null keeps ours, `env` null passes ours on (else a
// UTF-16 environment block). Throws when the program cannot start.
inline startedProcess startProcess(std::wstring cmd, const wchar_t* workDir = nullptr,
                                   wchar_t* env = nullptr) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE,
                      env ? CREATE_UNICODE_ENVIRONMENT : 0, env, workDir, &si, &pi))
    throw std::runtime_error("CreateProcessW failed with error " + std::to_string(GetLastError()));
  CloseHandle(pi.hThread);
  return {kernelHandle(pi.hProcess), pi.dwProcessId};
}
