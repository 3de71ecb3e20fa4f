// Helper mode's work over X11: the game's windows branded as the launcher until the game ends.
#pragma once

#include <sys/types.h>

#include <map>
#include <vector>

#include "branding.h"
#include "x11_display.h"

namespace lnx {

// Returns when process `pid` has ended, or at once when it cannot be watched or no X display is
// reachable. `logFd`, when not -1, is the player's log open for reading: followed until a game
// window shows, the game is ended when it reports a failure (branding::followLog).
void brandGame(pid_t pid, int logFd = -1);

// The window-system calls of branding for the game process behind `pidfd`. Icons are compared
// as the whole _NET_WM_ICON value: `kOurIcons` stands for ours, any other value reads as 0.
class x11Windows : public branding::windowSystem {
 public:
  static constexpr branding::iconId kOurIcons = 1;

  x11Windows(const x11Connection& x, pid_t pid, int pidfd, std::vector<unsigned long> icon,
             int logFd = -1)
      : x_(x), pid_(pid), pidfd_(pidfd), icon_(std::move(icon)), logFd_(logFd) {}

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
  // Also wakes early when one of the game's windows changes or a top-level window appears, so a
  // retitle is undone at once rather than at the next pass; moves and restacks of other windows
  // do not wake it.
  bool gameRunning(std::chrono::milliseconds wait) override;
  std::chrono::steady_clock::time_point now() override;
  std::optional<std::string> logGrowth() override;
  // Kills the player and, while its id is still its own, its process group: its dialogs.
  void endGame() override;

 private:
  bool hasState(Window w, const char* state);
  bool isGameWindow(Window w) const;
  // Notes what an event changes; true when it calls for a pass.
  bool takeEvent(const XEvent& e);

  const x11Connection& x_;
  pid_t pid_;
  int pidfd_;
  std::vector<unsigned long> icon_;
  // The game's windows as last found; all top-level windows are looked at again when this is set.
  std::vector<Window> known_;
  bool rescan_ = true;
  std::chrono::steady_clock::time_point lastScan_{};
  // Whether a window's icon list is ours, until the window changes it: X11 keeps one list, so
  // the small icon's answer is the big one's.
  std::map<branding::windowId, bool> iconIsOurs_;
  // Our writes of _NET_WM_ICON not yet reported back, by window.
  std::map<Window, int> ownIconWrites_;
  int logFd_;  // -1 once the log is not followed
  std::uint64_t logOffset_ = 0;
};

}  // namespace lnx
