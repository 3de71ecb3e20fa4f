// The development game server's chaos mode: every few seconds it takes another of the ways it can
// answer wrongly, and answers well half the time, so that a long run of the launcher meets all of
// them in turn, as a game server that restarts, lags or is misconfigured would show them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "dev_server.h"

// One period's behaviour: a name for the events log, each route's misbehaviour and the state the
// status answer reports ("online" or "maintenance").
struct chaosTurn {
  std::string name;
  misbehaviour status, login;
  std::string state = "online";
};

// The behaviour of period `n` of a run seeded with `seed`: the same for the same two numbers.
// Half the periods are "well"; the others one of slow, reset, trickle, redirect, html, huge,
// wrong-types, maintenance, rate-limit and error-500, on the status, the login or both.
chaosTurn chaosTurnFor(std::uint64_t seed, std::uint64_t n);

// Applies chaosTurnFor(seed, 0), (seed, 1), ... one every `period` on a thread of its own, until
// it is destroyed; `apply` gets the period's number and its behaviour.
class chaosDriver {
 public:
  chaosDriver(std::uint64_t seed, std::chrono::milliseconds period,
              std::function<void(std::uint64_t, const chaosTurn&)> apply);
  ~chaosDriver();
  chaosDriver(const chaosDriver&) = delete;
  chaosDriver& operator=(const chaosDriver&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};
