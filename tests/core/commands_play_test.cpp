/*
 * Runs the "play" command through commands::runCommand on a launcher whose clock, player lookup
 * and process start are lambdas of the fixture, so no real player is started. A test stores a
 * session with login(), may move nowAt or change launchAnswer, then runs the command. It checks
 * the reply together with what the command left behind: the recorded launches, the stored session,
 * the settings file and whether the fake browser was told to quit. Settings go to a temporary
 * folder made anew for each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "fake_browser.h"
#include "settings.h"
#include "test_env.h"

using namespace commands;
using namespace launch;
using namespace settings;

namespace {

// Copies the error out, so that comparing a reply without one fails the expectation instead of
// dereferencing null.
std::optional<outcome::error> errorOf(const commands::reply& r) {
  return r.err() ? std::optional(*r.err()) : std::nullopt;
}

using namespace std::chrono_literals;
using clock_ = std::chrono::steady_clock;

const std::string kRelogin = "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.";

struct launchCall {
  std::string token;
  bool fullscreen;
  std::string quality;
};

// A player whose window is on screen from the start, or never; it ends when the test does.
class stillPlayer : public playerProcess {
 public:
  explicit stillPlayer(bool shown) : shown_(shown) {}
  uint32_t pid() const override { return 7; }
  std::optional<uint32_t> waitExit() override {
    std::unique_lock lock(mu_);
    // The predicate covers an end() that came before the wait as well as spurious wakeups.
    cv_.wait(lock, [&] { return ended_; });
    return 0;
  }
  bool windowShown() override { return shown_; }
  void terminate() override { end(); }
  // May be called more than once: terminate() and the fixture's destructor can both end the same
  // player.
  void end() {
    std::lock_guard lock(mu_);
    ended_ = true;
    cv_.notify_all();
  }

 private:
  // Never changes after construction, so windowShown() reads it without the lock.
  const bool shown_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool ended_ = false;
};

class Play : public ::testing::Test {
 protected:
  tempDir appData;
  // Declared after appData, whose path it takes, and therefore destroyed before the folder is.
  scopedConfigHome env{appData.str()};
  fakePage w;
  launcher l;
  clock_::time_point loginAt = clock_::time_point(1000h);
  // One hour after the login, well inside the session's lifetime, so a test that leaves the clock
  // alone has a valid session.
  clock_::time_point nowAt = loginAt + 1h;
  // Whether the player's window shows; an error makes the launch fail with it unchanged.
  outcome::of<bool> launchAnswer = outcome::of<bool>::ok(true);
  std::vector<launchCall> launches;
  std::vector<std::shared_ptr<stillPlayer>> players;

  Play() {
    l.sys.page = &w.host;
    l.sys.now = [this] { return nowAt; };
    l.sys.watch = {10ms, 100ms};
    l.sys.launch.playerProgram = [this]() -> outcome::of<std::string> {
      // A failing launch has to stop here, because startPlayer dereferences launchAnswer.value.
      if (launchAnswer.err) return *launchAnswer.err;
      return outcome::of<std::string>::ok("ruffle");
    };
    l.sys.launch.workArea = [] { return launch::workAreaInfo{}; };
    l.sys.launch.logPath = [this] { return (appData.path() / "ruffle.log").string(); };
    l.sys.launch.startPlayer = [this](const std::string&, const std::vector<std::string>& args,
                                      const std::string&, const std::string&) {
      launches.push_back(recorded(args));
      // Shared with the launcher; the fixture keeps its own reference so that it can end the
      // player later.
      players.push_back(std::make_shared<stillPlayer>(*launchAnswer.value));
      return outcome::of<std::shared_ptr<launch::playerProcess>>::ok(players.back());
    };
  }
  ~Play() override {
    // Runs before any member is destroyed, so a thread blocked in waitExit() is released while the
    // launcher still exists.
    for (auto& p : players) p->end();
  }

  // What the player was asked for, read back from its command line.
  static launchCall recorded(const std::vector<std::string>& args) {
    launchCall c{"", false, ""};
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--fullscreen") c.fullscreen = true;
      if (args[i] == "--quality" && i + 1 < args.size()) c.quality = args[i + 1];
      // rfind with position 0 is a prefix test, and the prefix has 8 characters: "-Ptoken=t1"
      // gives "t1".
      if (args[i].rfind("-Ptoken=", 0) == 0) c.token = args[i].substr(8);
    }
    return c;
  }

  // Puts the session straight into the launcher without a login command. The returned pointer lets
  // a test check that the very same session is still stored.
  session::ref login(std::string token = "tok") {
    auto s = std::make_shared<session::login>();
    s->token = std::move(token);
    s->at = loginAt;
    l.sess.set(s);
    return s;
  }
  session::ref current() { return l.sess.get(); }
  std::string savedSettings() { return readAll(appData.path() / "Quellmar" / "config.json"); }
};

// Eleven hours are 39600 s: at exactly that age the session still plays, one nanosecond later it
// is refused and dropped.
TEST_F(Play, SessionLifetimeIsElevenHoursInclusive) {
  struct row {
    clock_::duration age;
    bool plays;
  } rows[] = {
      {0s, true}, {39600s, true}, {39600s + 1ns, false}, {39601s, false}, {1000h, false},
  };
  for (const row& r : rows) {
    launches.clear();
    // Each row needs a new session, since a refused row leaves none.
    session::ref s = login();
    nowAt = loginAt + r.age;
    commands::reply res = commands::runCommand(l, "play", R"({"closeOnPlay":false})");
    // Counted in nanoseconds, as the two rows around the limit would look alike in seconds.
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::nanoseconds>(r.age).count());
    if (r.plays) {
      EXPECT_FALSE(res.err());
      EXPECT_EQ(res.members(),
                (commands::result{{"ok", true}, {"shown", true}, {"closing", false}}));
      EXPECT_EQ(launches.size(), 1u);
      EXPECT_EQ(current(), s);
    } else {
      EXPECT_EQ(errorOf(res), outcome::error::user(kRelogin));
      EXPECT_EQ(res.members(), (commands::result{{"relogin", true}}));
      EXPECT_TRUE(launches.empty());
      EXPECT_EQ(current(), nullptr);
    }
  }
}

TEST_F(Play, WithoutLoginAsksForLoginAfterSavingThePreferences) {
  // The second round starts with the settings file already written and must get the same answer.
  for (int round = 0; round < 2; ++round) {
    commands::reply res = commands::runCommand(
        l, "play",
        R"({"fullscreen":true,"quality":"high8x8","display":"sharp","closeOnPlay":false})");
    EXPECT_EQ(errorOf(res), outcome::error::user(kRelogin));
    EXPECT_EQ(res.members(), (commands::result{{"relogin", true}}));
  }
  EXPECT_TRUE(launches.empty());
  settings::record saved = settings::decode(savedSettings());
  EXPECT_TRUE(saved.fullscreen);
  EXPECT_EQ(saved.quality, "high8x8");
  EXPECT_EQ(saved.display, "sharp");
  EXPECT_FALSE(saved.closeOnPlay);
}

TEST_F(Play, ExpiredSessionDoesNotDropALoginMadeMeanwhile) {
  login("old");
  auto fresh = std::make_shared<session::login>();
  fresh->token = "new";
  // The clock is read after the session: a login stores its session just then.
  l.sys.now = [&] {
    // Replaces the session in the middle of the command. The old one, 12 hours old, is refused,
    // but dropping it must not remove the one stored since.
    l.sess.set(fresh);
    return loginAt + 12h;
  };
  commands::reply res = commands::runCommand(l, "play", "{}");
  EXPECT_EQ(errorOf(res), outcome::error::user(kRelogin));
  EXPECT_EQ(current(), fresh);
}

TEST_F(Play, LaunchGetsTheSessionFullScreenAndStoredQuality) {
  login("t1");
  commands::runCommand(l, "play", R"({"fullscreen":true,"quality":"medium","closeOnPlay":false})");
  // The first player is still running here; a second play starts another one all the same.
  commands::runCommand(l, "play", R"({"fullscreen":false,"quality":"ultra","closeOnPlay":false})");
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].token, "t1");
  EXPECT_TRUE(launches[0].fullscreen);
  EXPECT_EQ(launches[0].quality, "medium");
  EXPECT_FALSE(launches[1].fullscreen);
  EXPECT_EQ(launches[1].quality, "best");  // a name outside the set became the default
  EXPECT_EQ(settings::decode(savedSettings()).quality, "best");
}

// The remaining combination, shown and closing, does make the launcher quit and has its own test
// below.
TEST_F(Play, ShownAndClosing) {
  struct row {
    bool seen, closeOnPlay, closing;
  } rows[] = {
      {false, false, false},
      {false, true, false},  // no window within the deadline: the launcher stays
      {true, false, false},
  };
  for (const row& r : rows) {
    login();
    launchAnswer = outcome::of<bool>::ok(r.seen);
    // The last row sends no closeOnPlay right after a row that sent true, and still expects
    // closing to be false.
    commands::reply res =
        commands::runCommand(l, "play", r.closeOnPlay ? R"({"closeOnPlay":true})" : "{}");
    EXPECT_FALSE(res.err());
    EXPECT_EQ(res.members(),
              (commands::result{{"ok", true}, {"shown", r.seen}, {"closing", r.closing}}));
  }
  // Outlasts the 1200 ms closing delay, so a quit scheduled by mistake would have happened by now.
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(w.browser.quitted());
}

TEST_F(Play, ClosingPlayTerminatesTheWindow1200msLater) {
  login();
  // Taken before the command, so the time measured from it can't be shorter than the delay itself.
  auto start = clock_::now();
  commands::reply res = commands::runCommand(l, "play", R"({"closeOnPlay":true})");
  EXPECT_EQ(res.members(), (commands::result{{"ok", true}, {"shown", true}, {"closing", true}}));
  std::this_thread::sleep_for(1000ms);
  // Only a look taken before the delay had passed can say it came too early.
  bool quitted = w.browser.quitted();
  if (clock_::now() - start < 1200ms) EXPECT_FALSE(quitted);
  while (!w.browser.quitted() && clock_::now() - start < 5s) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(w.browser.quitted());
  EXPECT_GE(clock_::now() - start, 1200ms);
  EXPECT_EQ(current() != nullptr, true);  // the session stays
}

TEST_F(Play, LaunchErrorPassesUnchangedAndKeepsTheSession) {
  session::ref s = login();
  const std::string msg = "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 1).\nboom";
  launchAnswer = outcome::of<bool>::fail(outcome::error::user(msg));
  commands::reply res = commands::runCommand(l, "play", R"({"closeOnPlay":true})");
  EXPECT_EQ(errorOf(res), outcome::error::user(msg));
  EXPECT_TRUE(res.err());
  EXPECT_EQ(current(), s);
  // The line break in the message must reach the script as an escaped \n, while the Vietnamese
  // letters stay as they are.
  EXPECT_EQ(commands::replyScript(3, res),
            "window.__qlm(3,{\"error\":\"Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi "
            "1).\\nboom\"})");
}

}  // namespace
