#include "launch_player.h"

namespace launch {

namespace {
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
    for (const auto& w : players_)
      if (auto q = w.lock(); q && !q->seen) unseen.push_back(std::move(q));
    players_.push_back(p);
  }
  endAll(unseen);
}

void startedPlayers::endUnseen() {
  std::vector<std::shared_ptr<startedPlayer>> unseen;
  {
    std::lock_guard lock(mu_);
    for (const auto& w : players_)
      if (auto p = w.lock(); p && !p->seen) unseen.push_back(std::move(p));
  }
  endAll(unseen);
}

}  // namespace launch
