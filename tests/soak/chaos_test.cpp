// The development game server's chaos mode: its choices, and a server that changes its answers
// while it runs.
#include "chaos.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <set>

namespace {

TEST(GameServerChaos, HalfTheTurnsAnswerWellAndTheOthersCoverEveryMisbehaviour) {
  EXPECT_EQ(chaosTurnFor(7, 3).name, chaosTurnFor(7, 3).name);
  bool seedsDiffer = false;
  // One turn may come out the same under both seeds, so a single difference within 50 turns is
  // enough.
  for (std::uint64_t n = 0; n < 50; ++n)
    seedsDiffer |= chaosTurnFor(7, n).name != chaosTurnFor(8, n).name;
  EXPECT_TRUE(seedsDiffer);

  std::map<std::string, int> kinds;
  int well = 0;
  const int turns = 4000;
  for (std::uint64_t n = 0; n < turns; ++n) {
    chaosTurn t = chaosTurnFor(42, n);
    // Keeps the part before the slash; with no slash, find gives npos and substr keeps the whole
    // name.
    std::string kind = t.name.substr(0, t.name.find('/'));
    ++kinds[kind];
    if (kind == "well") {
      ++well;
      // Answering well is the normal answer on both routes.
      EXPECT_EQ(t.state, "online");
      EXPECT_FALSE(t.status.reset || t.status.delayMs || t.status.body || t.status.status);
      EXPECT_FALSE(t.login.reset || t.login.delayMs || t.login.body || t.login.status);
    }
    if (kind == "maintenance") {
      EXPECT_EQ(t.state, "maintenance");
    }
  }
  // Between 1800 and 2200 of the 4000 turns must answer well.
  EXPECT_NEAR(well, turns / 2, turns / 20);
  // Indexing adds a missing kind with a count of 0, which fails here. The size check below then
  // catches a kind outside these ten and "well".
  for (const char* k : {"slow", "reset", "trickle", "redirect", "html", "huge", "wrong-types",
                        "maintenance", "rate-limit", "error-500"})
    EXPECT_GT(kinds[k], 50) << k;
  EXPECT_EQ(kinds.size(), 11u);
}

TEST(GameServerChaos, ServerTakesEachTurnFromTheNextRequestOn) {
  devServerOptions o;
  // Port 0 lets the system choose a free port, so the client has to use the one start() returns.
  o.port = 0;
  o.accounts["Test"] = "test";
  devServer server(o);
  int port = server.start();
  ASSERT_GT(port, 0);
  httplib::Client http("127.0.0.1", port);
  const std::string login = R"({"username":"Test","password":"test"})";
  ASSERT_EQ(http.Get("/web/status")->status, 200);

  misbehaviour broken;
  broken.status = 500;
  // The first argument affects the status route alone: the login below still succeeds.
  server.misbehave(broken, {}, "online");
  EXPECT_EQ(http.Get("/web/status")->status, 500);
  EXPECT_EQ(http.Post("/api/login", login, "application/json")->status, 200);

  // With both misbehaviours empty the state alone decides: login is refused with 409 and the
  // status body names maintenance.
  server.misbehave({}, {}, "maintenance");
  auto status = http.Get("/web/status");
  EXPECT_NE(status->body.find("\"maintenance\""), std::string::npos) << status->body;
  EXPECT_EQ(http.Post("/api/login", login, "application/json")->status, 409);

  server.misbehave({}, {}, "online");
  EXPECT_EQ(http.Get("/web/status")->status, 200);
  EXPECT_EQ(http.Post("/api/login", login, "application/json")->status, 200);
}

// The driver applies the turns in order, one a period, and stops with its owner.
TEST(GameServerChaos, DriverAppliesTurnsInOrder) {
  std::vector<std::uint64_t> applied;
  // Guards applied, which the callback fills while the test body sleeps.
  std::mutex mu;
  {
    chaosDriver d(5, std::chrono::milliseconds(20), [&](std::uint64_t n, const chaosTurn& t) {
      std::lock_guard lock(mu);
      EXPECT_EQ(t.name, chaosTurnFor(5, n).name);
      applied.push_back(n);
    });
    // Room for about seven periods of 20 ms; requiring only three turns leaves slack for a slow
    // machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  std::lock_guard lock(mu);
  ASSERT_GE(applied.size(), 3u);
  for (size_t i = 0; i < applied.size(); ++i) EXPECT_EQ(applied[i], i);
}

}  // namespace
