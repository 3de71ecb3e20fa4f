// Helper mode's work: the game's windows branded as the launcher until the game ends.
#pragma once

#include <windows.h>

#include <string>

#include "branding.h"

// Returns when process `pid` has ended, or at once when it cannot be opened.
void brandGame(DWORD pid);

// The window-system calls of branding, for the game process `process` (opened for waiting).
class win32Windows : public windowSystem {
 public:
  win32Windows(HANDLE process, DWORD pid, std::string exePath)
      : process_(process), pid_(pid), exePath_(std::move(exePath)) {}

  std::vector<windowId> gameWindows() override;
  void setIdentity(windowId w) override;
  std::optional<rect> windowRect(windowId w) override;
  bool isMaximized(windowId w) override;
  bool isMinimized(windowId w) override;
  std::optional<monitorAreas> monitorOf(windowId w) override;
  void moveWindow(windowId w, std::int32_t x, std::int32_t y) override;
  std::string title(windowId w) override;
  void setTitle(windowId w) override;
  std::optional<iconId> icon(windowId w, iconKind k) override;
  void setIcon(windowId w, iconKind k, iconId icon) override;
  bool gameRunning(std::chrono::milliseconds wait) override;
  std::chrono::steady_clock::time_point now() override;

 private:
  HANDLE process_;
  DWORD pid_;
  std::string exePath_;
};

// A message to a window of another process, given up after 1000 ms or at once when the system
// deems the window hung. The result, or none when the send failed.
std::optional<LRESULT> sendMsg(HWND w, UINT msg, WPARAM wp, LPARAM lp);
