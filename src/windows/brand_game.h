// Helper mode's work: the game's windows branded as the launcher until the game ends.
#pragma once

#include <windows.h>

#include <string>

#include "branding.h"

namespace win {

// Returns when process `pid` has ended, or at once when it cannot be opened. `log`, when not
// null, is the player's log open for reading: followed until a game window shows, the game is
// ended when it reports a failure (branding::followLog).
void brandGame(DWORD pid, HANDLE log = nullptr);

// The window-system calls of branding, for the game process `process` (opened for waiting, and
// for ending when a log is followed).
class win32Windows : public branding::windowSystem {
 public:
  win32Windows(HANDLE process, DWORD pid, std::string exePath, HANDLE log = nullptr)
      : process_(process), pid_(pid), exePath_(std::move(exePath)), log_(log) {}

  std::vector<branding::windowId> windowsToBrand() override;
  void setIdentity(branding::windowId w) override;
  std::optional<geometry::rect> windowRect(branding::windowId w) override;
  bool isMaximized(branding::windowId w) override;
  bool isMinimized(branding::windowId w) override;
  std::optional<branding::monitorAreas> monitorOf(branding::windowId w) override;
  void moveWindow(branding::windowId w, std::int32_t x, std::int32_t y) override;
  std::string title(branding::windowId w) override;
  void setTitle(branding::windowId w) override;
  std::optional<branding::iconId> icon(branding::windowId w, branding::iconKind k) override;
  void setIcon(branding::windowId w, branding::iconKind k, branding::iconId icon) override;
  bool gameRunning(std::chrono::milliseconds wait) override;
  std::chrono::steady_clock::time_point now() override;
  std::optional<std::string> logGrowth() override;
  // Its crash box, a window of its own process, ends with it.
  void endGame() override;

 private:
  HANDLE process_;
  DWORD pid_;
  std::string exePath_;
  HANDLE log_;  // null once the log is not followed
  std::uint64_t logOffset_ = 0;
};

// A message to a window of another process, given up after 1000 ms or at once when the system
// deems the window hung. The result, or none when the send failed.
std::optional<LRESULT> sendMsg(HWND w, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace win
