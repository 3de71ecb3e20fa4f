// Branding of the game's windows in helper mode: the rules of each pass (identity once, centring
// during the first seconds, title and icons kept) over a small window-system interface, so the
// Win32 side stays a set of thin calls and every rule runs in native tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "geometry.h"
#include "launch_player_log.h"
#include "product.h"

namespace branding {

// Window and icon handles, opaque to the core.
using windowId = std::uintptr_t;
using iconId = std::uintptr_t;

// (Not `small`: Windows headers define that word as a macro.)
enum class iconKind { bigIcon, smallIcon };

struct monitorAreas {
  geometry::rect monitor;
  geometry::rect work;
};

// The window-system calls that branding makes. Every call is about a window of the game.
class windowSystem {
 public:
  virtual ~windowSystem() = default;

  // The game's own windows as a player sees them (visible, top-level, without owner, not the
  // player's helper window), in the system's order.
  virtual std::vector<windowId> windowsToBrand() = 0;
  // The taskbar identity for one window; its outcome is not reported.
  virtual void setIdentity(windowId w) = 0;
  // The window rectangle, none when it cannot be read.
  virtual std::optional<geometry::rect> windowRect(windowId w) = 0;
  virtual bool isMaximized(windowId w) = 0;
  virtual bool isMinimized(windowId w) = 0;
  // The nearest monitor's rectangle and work area, none when it cannot be had.
  virtual std::optional<monitorAreas> monitorOf(windowId w) = 0;
  // Moves the window's top-left corner, keeping its size and place in the Z order.
  virtual void moveWindow(windowId w, std::int32_t x, std::int32_t y) = 0;
  // The title as read back (at most 255 UTF-16 units), UTF-8.
  virtual std::string title(windowId w) = 0;
  // Asks the window to take the product's title; the outcome is not examined.
  virtual void setTitle(windowId w) = 0;
  // The icon the window answers with; none when the window did not answer.
  virtual std::optional<iconId> icon(windowId w, iconKind k) = 0;
  virtual void setIcon(windowId w, iconKind k, iconId icon) = 0;
  // Waits up to `wait` for the game to end; true while it is still running.
  virtual bool gameRunning(std::chrono::milliseconds wait) = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;
  // What the player's log has gained since the last call, at most a bounded piece; none when
  // there is nothing (more) to follow: no log was handed over, or it has been emptied for another
  // player since.
  virtual std::optional<std::string> logGrowth() { return std::nullopt; }
  // Ends the game at once, with the dialogs it shows (its crash box).
  virtual void endGame() {}
};

inline constexpr const char* brandTitle = QLM_PRODUCT_NAME;
inline constexpr std::chrono::seconds centringPeriod{20};
inline constexpr std::chrono::milliseconds passWait{400};
// How long a failure in the player's log is left to a launcher that still runs, which ends the
// player itself within a second or so and tells the user why.
inline constexpr std::chrono::seconds logFailureGrace{5};

struct centred {
  geometry::rect r;  // as read before any move; all zero when it could not be read
  bool ok = false;
};

// Centres a window in the work area of its monitor. Maximised and full-screen windows are left in
// place but count as done; a minimised window does not.
centred centerWindow(windowSystem& ws, windowId w);

// The icons the helper applies; none for one that could not be loaded.
struct brandIcons {
  std::optional<iconId> bigIcon;
  std::optional<iconId> smallIcon;
};

// What one branding run remembers between passes.
struct state {
  std::chrono::steady_clock::time_point start;
  std::set<windowId> identified;
  std::map<windowId, geometry::pixelSize> centredSize;
  // Whether a window of the game has been found; the player's log is followed until then.
  bool windowSeen = false;
  bool logDone = false;
  launch::playerLogScan log;
  std::optional<std::chrono::steady_clock::time_point> logFailedAt;
  bool ended = false;  // the game has been ended for its log
};

void brandingPass(windowSystem& ws, state& st, const brandIcons& icons);

// The player's log, read on while no window of the game has been seen: once it says that the
// movie could not be loaded or that the renderer could not be created, and the player still runs
// logFailureGrace later, the game is ended. A player in that state never shows its game, and the
// launcher that would end it may be gone: closed by the player, or closed on play.
void followLog(windowSystem& ws, state& st);

// Passes until the game ends: one at once, then one after each wait that the game survives.
void runBranding(windowSystem& ws, const brandIcons& icons);

}  // namespace branding
