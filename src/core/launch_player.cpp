#include "launch_player.h"

namespace launch {

void startedPlayers::add(const std::shared_ptr<startedPlayer>& p) {
  std::lock_guard lock(mu_);
  std::erase_if(players_, [](const std::weak_ptr<startedPlayer>& w) { return w.expired(); });
  players_.push_back(p);
}

void startedPlayers::endUnseen() {
  std::vector<std::shared_ptr<startedPlayer>> unseen;
  {
    std::lock_guard lock(mu_);
    for (const auto& w : players_)
      if (auto p = w.lock(); p && !p->seen) unseen.push_back(std::move(p));
  }
  for (const auto& p : unseen) {
    {
      std::lock_guard lock(p->mu);
      if (p->ended) continue;
    }
    p->process->terminate();
  }
}

}  // namespace launch
