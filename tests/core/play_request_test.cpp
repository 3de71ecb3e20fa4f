/*
 * Sends "play" requests through app::handle and checks the reply, the stored settings, the session
 * and what was passed to the launch hook. The fixture replaces the clock, the launch and the
 * window, so a session's age and the launch result are plain fields that a test sets before a
 * request. Only the delayed closing of the window runs on real time, which is why two tests sleep.
 * A request saves its preferences even when no session is there to play with.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge.h"
#include "commands.h"
#include "config.h"
#include "fake_view.h"
#include "test_env.h"

namespace {

using namespace std::chrono_literals;
using clock_ = std::chrono::steady_clock;

const std::string kRelogin = "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.";

struct launchCall {
  std::string token;
  bool fullscreen;
  std::string quality;
};

class Play : public ::testing::Test {
 protected:
  // The order of these members matters. The environment variable needs the folder's path, and the
  // app holds a pointer to the fake window; destruction in reverse order ends the app before the
  // window and restores the variable before the folder goes.
  tempDir appData;
  scopedEnv env{"APPDATA", appData.str()};
  fakeView w;
  app a;
  clock_::time_point loginAt = clock_::time_point(1000h);
  clock_::time_point nowAt = loginAt + 1h;
  outcome<bool> launchAnswer = outcome<bool>::ok(true);
  std::vector<launchCall> launches;

  Play() {
    a.w = &w;
    // Both hooks read the fixture's fields at the time of the call, so a test can change nowAt or
    // launchAnswer between requests without installing a new hook.
    a.sys.now = [this] { return nowAt; };
    a.sys.launch = [this](const session& s, bool fullscreen, const std::string& quality) {
      launches.push_back({s.token, fullscreen, quality});
      return launchAnswer;
    };
  }

  // Stores a session directly, without a login request, and returns it so that a test can check
  // later for the very same object. The lock is the one that current() takes to read it.
  sessionRef login(std::string token = "tok") {
    auto s = std::make_shared<session>();
    s->token = std::move(token);
    s->at = loginAt;
    std::lock_guard lock(a.mu);
    a.sess = s;
    return s;
  }
  sessionRef current() {
    std::lock_guard lock(a.mu);
    return a.sess;
  }
  std::string savedSettings() { return readAll(appData.path() / "Quellmar" / "config.json"); }
};

TEST_F(Play, SessionLifetimeIsElevenHoursInclusive) {
  struct row {
    clock_::duration age;
    // Eleven hours are 39600 s: exactly that age still plays, and one nanosecond more does not. An
    // expired session is also removed, so each row logs in afresh.
    bool plays;
  } rows[] = {
      {0s, true}, {39600s, true}, {39600s + 1ns, false}, {39601s, false}, {1000h, false},
  };
  for (const row& r : rows) {
    launches.clear();
    sessionRef s = login();
    nowAt = loginAt + r.age;
    response res = a.handle("play", R"({"closeOnPlay":false})");
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::nanoseconds>(r.age).count());
    if (r.plays) {
      EXPECT_FALSE(res.err);
      EXPECT_EQ(res.res, (result{{"ok", true}, {"shown", true}, {"closing", false}}));
      EXPECT_EQ(launches.size(), 1u);
      EXPECT_EQ(current(), s);
    } else {
      EXPECT_EQ(res.err, userError(kRelogin));
      EXPECT_EQ(res.res, (result{{"relogin", true}}));
      EXPECT_TRUE(launches.empty());
      EXPECT_EQ(current(), nullptr);
    }
  }
}

TEST_F(Play, WithoutLoginAsksForLoginAfterSavingThePreferences) {
  // The second round meets settings that the first has already stored and must answer the same.
  for (int round = 0; round < 2; ++round) {
    response res = a.handle(
        "play", R"({"fullscreen":true,"quality":"high8x8","display":"sharp","closeOnPlay":false})");
    EXPECT_EQ(res.err, userError(kRelogin));
    EXPECT_EQ(res.res, (result{{"relogin", true}}));
  }
  EXPECT_TRUE(launches.empty());
  config saved = decodeConfig(savedSettings());
  EXPECT_TRUE(saved.Fullscreen);
  EXPECT_EQ(saved.Quality, "high8x8");
  EXPECT_EQ(saved.Display, "sharp");
  EXPECT_FALSE(saved.CloseOnPlay);
}

TEST_F(Play, ExpiredSessionDoesNotDropALoginMadeMeanwhile) {
  login("old");
  auto fresh = std::make_shared<session>();
  fresh->token = "new";
  // The clock is read after the session: a login stores its session just then.
  a.sys.now = [&] {
    std::lock_guard lock(a.mu);
    a.sess = fresh;
    // Twelve hours is past the limit for the "old" session, while a.sess already holds the new
    // one. Clearing whatever session is current, instead of the one found expired, would log the
    // user out again.
    return loginAt + 12h;
  };
  response res = a.handle("play", "{}");
  EXPECT_EQ(res.err, userError(kRelogin));
  EXPECT_EQ(current(), fresh);
}

TEST_F(Play, LaunchGetsTheSessionFullScreenAndStoredQuality) {
  login("t1");
  a.handle("play", R"({"fullscreen":true,"quality":"medium","closeOnPlay":false})");
  a.handle("play", R"({"fullscreen":false,"quality":"ultra","closeOnPlay":false})");
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].token, "t1");
  EXPECT_TRUE(launches[0].fullscreen);
  EXPECT_EQ(launches[0].quality, "medium");
  EXPECT_FALSE(launches[1].fullscreen);
  EXPECT_EQ(launches[1].quality, "best");  // a name outside the set became the default
  // The replacement is what gets stored, so the unknown name does not come back from the settings
  // file.
  EXPECT_EQ(decodeConfig(savedSettings()).Quality, "best");
}

TEST_F(Play, ShownAndClosing) {
  struct row {
    // Closing needs both a window that was seen and the wish to close. The row with both true has
    // its own test, because it really does terminate the window.
    bool seen, closeOnPlay, closing;
  } rows[] = {
      {false, false, false},
      {false, true, false},  // no window within the deadline: the launcher stays
      {true, false, false},
  };
  for (const row& r : rows) {
    login();
    launchAnswer = outcome<bool>::ok(r.seen);
    // The last row sends "{}" straight after a request with closeOnPlay true and still expects no
    // closing, so the earlier wish is not carried over.
    response res = a.handle("play", r.closeOnPlay ? R"({"closeOnPlay":true})" : "{}");
    EXPECT_FALSE(res.err);
    EXPECT_EQ(res.res, (result{{"ok", true}, {"shown", r.seen}, {"closing", r.closing}}));
  }
  // Longer than the 1200 ms closing delay, so a termination scheduled by mistake would have
  // happened by now.
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(w.terminated());
}

TEST_F(Play, ClosingPlayTerminatesTheWindow1200msLater) {
  login();
  // Taken before the request, so the time measured includes the whole delay and cannot come out
  // below 1200 ms through slow scheduling. The loop gives up after 5 s.
  auto start = clock_::now();
  response res = a.handle("play", R"({"closeOnPlay":true})");
  EXPECT_EQ(res.res, (result{{"ok", true}, {"shown", true}, {"closing", true}}));
  std::this_thread::sleep_for(1000ms);
  EXPECT_FALSE(w.terminated());
  while (!w.terminated() && clock_::now() - start < 5s) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(w.terminated());
  EXPECT_GE(clock_::now() - start, 1200ms);
  EXPECT_EQ(current() != nullptr, true);  // the session stays
}

TEST_F(Play, LaunchErrorPassesUnchangedAndKeepsTheSession) {
  sessionRef s = login();
  const std::string msg = "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 1).\nboom";
  launchAnswer = outcome<bool>::fail(userError(msg));
  response res = a.handle("play", R"({"closeOnPlay":true})");
  EXPECT_EQ(res.err, userError(msg));
  // A failed launch carries no result at all, so the page is told neither "shown" nor "closing".
  // The line break in the message reaches the script as the two characters \n.
  EXPECT_FALSE(res.res);
  EXPECT_EQ(current(), s);
  EXPECT_EQ(replyScript(3, res),
            "window.__qlm(3,{\"error\":\"Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi "
            "1).\\nboom\"})");
}

}  // namespace
