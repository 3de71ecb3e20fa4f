// A started player as the launcher sees it, and the players it still follows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace launch {

// A started player as the watch sees it. waitExit and windowShown may run on different threads
// at the same time.
class playerProcess {
 public:
  virtual ~playerProcess() = default;
  virtual uint32_t pid() const = 0;
  // Blocks until the player ends: its exit code, or none when waiting failed.
  virtual std::optional<uint32_t> waitExit() = 0;
  // Whether a game window of the player is on screen now.
  virtual bool windowShown() = 0;
  // False when the log could not be opened for this player: what the file holds is not its output.
  virtual bool writesLog() const { return true; }
  // Ends the player at once; nothing happens when it has already ended.
  virtual void terminate() = 0;
};

// One started player as the launcher follows it. Its exit result is handed from the waiting
// thread through a slot of its own: that thread can always deliver and end, also long after the
// watch has returned.
struct startedPlayer {
  std::shared_ptr<playerProcess> process;
  std::atomic<bool> seen{false};  // a game window of it has been on screen
  std::mutex mu;
  std::condition_variable cv;  // notified under mu when the player has ended
  bool ended = false;
  std::optional<uint32_t> code;
};

// The players this launcher started and still follows: a new start ends each one that is still
// running and has never shown a window, so that pressing Play again never leaves a second player
// running unseen.
class startedPlayers {
 public:
  // Follows a player just started, and ends the earlier ones that are still unseen: those of a
  // play made at the same moment as its own, which endUnseen could not see yet.
  void add(const std::shared_ptr<startedPlayer>& p);
  // Ends the players that are still running and have never shown a window, before a start.
  void endUnseen();

 private:
  std::mutex mu_;
  std::vector<std::weak_ptr<startedPlayer>> players_;
};

}  // namespace launch
