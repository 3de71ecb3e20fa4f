// Which graphics backend the player draws with: the order to try them in when the player cannot
// create its renderer, and the one that worked, remembered for this machine.
#pragma once

#include <string>
#include <vector>

namespace launch {

// The player's own choice: no --graphics argument at all.
inline constexpr const char* kDefaultBackend = "default";

// The backends of one play, tried in turn: the remembered one first (when it is one of `order`),
// then the rest of `order` as it stands. `order` starts with kDefaultBackend and puts the most
// compatible last.
class graphicsChoice {
 public:
  graphicsChoice(std::vector<std::string> order, const std::string& remembered);
  const std::string& current() const { return order_[at_]; }
  // Moves on to the next backend not yet tried; false when every one has been.
  bool next();
  bool first() const { return at_ == 0; }

 private:
  std::vector<std::string> order_;
  std::size_t at_ = 0;
};

// The player's argument list with the backend: unchanged for the default, else "--graphics"
// and its value before the movie's address (the last argument).
std::vector<std::string> withBackend(std::vector<std::string> args, const std::string& backend);

// The backend kept in the file at `path`; the default when there is none, or when the file holds
// anything but one name of `order`.
std::string rememberedBackend(const std::string& path, const std::vector<std::string>& order);
// Keeps `backend` in the file at `path` (its folder made when missing), replacing the file as one
// step; nothing when `path` is empty. Failures are ignored: the next play only starts as the
// default does.
void rememberBackend(const std::string& path, const std::string& backend);

}  // namespace launch
