/*
 * Turns a seed and a period number into one way for the game server to answer, and hands such
 * turns to a callback at a steady pace. Each turn is a chain of draws from a small generator
 * started from those two numbers alone, so it can be worked out again without the turns before it.
 * The driver's thread and its destructor share a stop flag under one mutex.
 */
#include "chaos.h"

#include <array>

namespace {

// splitmix64: a well-spread number for each (seed, period) and each draw after it.
std::uint64_t mix(std::uint64_t x) {
  // Without this addition 0 would map to 0, and a generator started there would repeat it for
  // good.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

class draws {
 public:
  explicit draws(std::uint64_t start) : r_(start) {}
  std::uint64_t next() { return r_ = mix(r_); }
  // A whole number in [lo, hi].
  long between(long lo, long hi) {
    // The remainder runs from 0 to hi - lo, so both ends can come up: between(0, 2) gives 0, 1 or
    // 2. lo must not exceed hi.
    return lo + static_cast<long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }

 private:
  std::uint64_t r_;
};

const std::array<const char*, 3> kStatusOfWrongTypes = {
    R"({"online":"bảy","name":42,"gamePort":"7210","policyPort":null,"assetsPath":7,"servers":{}})",
    R"({"online":-1,"name":"","gamePort":99999,"policyPort":-5,"assetsPath":"../../etc/","servers":[]})",
    R"([1,2,3])"};
const std::array<const char*, 3> kLoginOfWrongTypes = {
    R"({"ok":"true","username":["Test"],"token":12})", R"({"ok":true,"username":"","token":""})",
    R"({"ok":true,"username":"Test","token":"../../k/x y"})"};

const char* const kHtml =
    "<!doctype html><html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad "
    "Gateway</h1><hr>nginx</body></html>";

}  // namespace

chaosTurn chaosTurnFor(std::uint64_t seed, std::uint64_t n) {
  // Without the offset an equal seed and period number, such as 5 and 5, would cancel to 0. The
  // order of the draws below is part of the result: one added or moved changes what a known seed
  // replays.
  draws d(mix(seed) ^ mix(n + 0x5eed));
  chaosTurn t;
  if (d.next() % 2 == 0) {
    t.name = "well";
    return t;
  }
  static const char* const kinds[] = {"slow",       "reset",    "trickle",     "redirect",
                                      "html",       "huge",     "wrong-types", "maintenance",
                                      "rate-limit", "error-500"};
  const std::string kind = kinds[d.next() % std::size(kinds)];
  // Which routes it takes: the status, the login or both.
  const long routes = d.between(0, 2);
  const bool onStatus = routes != 1, onLogin = routes != 0;
  t.name = kind + (routes == 0 ? "/status" : routes == 1 ? "/login" : "/both");
  auto each = [&](auto&& change) {
    if (onStatus) change(t.status, true);
    if (onLogin) change(t.login, false);
  };
  if (kind == "slow") {
    // Past 12 s the launcher gives up waiting.
    const long ms = d.between(1500, 15000);
    each([&](misbehaviour& m, bool) { m.delayMs = int(ms); });
  } else if (kind == "reset") {
    each([&](misbehaviour& m, bool) { m.reset = true; });
  } else if (kind == "trickle") {
    const long ms = d.between(10, 120);
    each([&](misbehaviour& m, bool) { m.trickleMs = int(ms); });
  } else if (kind == "redirect") {
    each([&](misbehaviour& m, bool status) {
      m.redirect = status ? "http://127.0.0.1:9/web/status" : "http://127.0.0.1:9/api/login";
    });
  } else if (kind == "html") {
    const int code = d.next() % 2 ? 200 : 502;
    each([&](misbehaviour& m, bool) {
      m.status = code;
      m.body = kHtml;
    });
  } else if (kind == "huge") {
    const long bytes = d.between(70 * 1024, 4 * 1024 * 1024);
    each([&](misbehaviour& m, bool) { m.padTo = size_t(bytes); });
  } else if (kind == "wrong-types") {
    const size_t which = d.next() % 3;
    each([&](misbehaviour& m, bool status) {
      m.body = status ? kStatusOfWrongTypes[which] : kLoginOfWrongTypes[which];
    });
  } else if (kind == "maintenance") {
    // The state belongs to the whole turn, so the drawn routes go unused and the name loses its
    // suffix.
    t.state = "maintenance";
    t.name = kind;
  } else if (kind == "rate-limit") {
    each([&](misbehaviour& m, bool) {
      m.status = 429;
      m.body = R"({"ok":false,"error":"Quá nhiều yêu cầu, hãy thử lại sau."})";
    });
  } else {
    // Takes error-500, and would also take a kind added to the list without a branch of its own.
    each([&](misbehaviour& m, bool) {
      m.status = 500;
      m.body = "Internal Server Error";
    });
  }
  return t;
}

chaosDriver::chaosDriver(std::uint64_t seed, std::chrono::milliseconds period,
                         std::function<void(std::uint64_t, const chaosTurn&)> apply) {
  thread_ = std::thread([this, seed, period, apply = std::move(apply)] {
    std::unique_lock lock(mu_);
    auto due = std::chrono::steady_clock::now();
    for (std::uint64_t n = 0; !stop_; ++n) {
      apply(n, chaosTurnFor(seed, n));
      // Counted from the last due time, not from now, so the time apply takes does not add up:
      // with a period of 5 s and an apply of 1 s the wait is 4 s. The mutex is free only during
      // this wait, so the destructor waits for an apply that is running.
      due += period;
      cv_.wait_until(lock, due, [this] { return stop_; });
    }
  });
}

chaosDriver::~chaosDriver() {
  {
    // The lock must be released before the join, because the thread needs it to wake from its wait
    // and see the flag.
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}
