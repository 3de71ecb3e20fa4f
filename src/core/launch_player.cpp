#include "launch_player.h"

namespace launch {

namespace {

// The players of the list that still run and have never shown a window; under the list's lock.
std::vector<std::shared_ptr<startedPlayer>> unseenIn(
    const std::vector<std::weak_ptr<startedPlayer>>& players) {
  std::vector<std::shared_ptr<startedPlayer>> unseen;
  for (const auto& w : players)
    if (auto p = w.lock(); p && !p->seen) unseen.push_back(std::move(p));
  return unseen;
}

// Outside the list's lock: ending a player may take a while.
void endAll(const std::vector<std::shared_ptr<startedPlayer>>& unseen) {
  for (const auto& p : unseen) {
    {
      std::lock_guard lock(p->mu);
      if (p->ended) continue;
    }
    p->process->terminate();
  }
}

}  // namespace

void startedPlayers::add(const std::shared_ptr<startedPlayer>& p) {
  std::vector<std::shared_ptr<startedPlayer>> unseen;
  {
    std::lock_guard lock(mu_);
    std::erase_if(players_, [](const std::weak_ptr<startedPlayer>& w) { return w.expired(); });
    // A play made at the same moment as this one got past endUnseen before this player was
    // added: the newer start wins, as if it had come second, and no player is left unseen.
    unseen = unseenIn(players_);
    players_.push_back(p);
  }
  endAll(unseen);
}

void startedPlayers::endUnseen() {
  std::vector<std::shared_ptr<startedPlayer>> unseen;
  {
    std::lock_guard lock(mu_);
    unseen = unseenIn(players_);
  }
  endAll(unseen);
}

}  // namespace launch
