#include "launch_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launch_args.h"
#include "launch_test_clock.h"
#include "paths.h"
#include "platform.h"
#include "settings.h"
#include "test_env.h"
#include "test_session.h"
#include "wait_for.h"

using namespace launch;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// A player that shows its window at a chosen moment and ends when told. With a test clock, its
// times are the clock's, from its start; without one, the steady clock's.
class fakePlayer : public playerProcess {
 public:
  explicit fakePlayer(std::shared_ptr<testClock> clock = nullptr) : clock_(std::move(clock)) {}

  uint32_t pid() const override { return 4242; }
  std::optional<uint32_t> waitExit() override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return ended_; });
    return code_;
  }
  bool windowShown() override {
    std::lock_guard lock(mu_);
    checks_.push_back(now());
    if (checks_.size() <= slowChecks) {
      if (clock_)
        clock_->advance(checkTime);
      else
        std::this_thread::sleep_for(checkTime);
    }
    return shownAt && now() >= *shownAt;
  }
  void end(std::optional<uint32_t> code) {
    std::lock_guard lock(mu_);
    ended_ = true;
    code_ = code;
    cv_.notify_all();
  }
  bool hasEnded() {
    std::lock_guard lock(mu_);
    return ended_;
  }

  bool writesLog() const override { return logged; }
  void terminate() override {
    terminated = true;
    end(137);
  }

  // When the window was looked for.
  std::vector<ms> checks() {
    std::lock_guard lock(mu_);
    return checks_;
  }
  size_t checkCount() {
    std::lock_guard lock(mu_);
    return checks_.size();
  }

  bool logged = true;
  std::atomic<bool> terminated{false};
  std::optional<ms> shownAt;
  size_t slowChecks = 0;
  ms checkTime{0};

 private:
  ms now() {
    if (clock_) return clock_->elapsed();
    return std::chrono::duration_cast<ms>(std::chrono::steady_clock::now().time_since_epoch());
  }

  std::shared_ptr<testClock> clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool ended_ = false;
  std::optional<uint32_t> code_;
  std::vector<ms> checks_;
};

class Launch : public ::testing::Test {
 protected:
  tempDir dir;
  std::shared_ptr<testClock> clock = std::make_shared<testClock>();
  std::shared_ptr<fakePlayer> player = std::make_shared<fakePlayer>(clock);
  std::shared_ptr<fakePlayer> watched;  // the player the current launch started
  std::vector<std::string> events;
  std::vector<std::string> startedArgs;
  launch::ops ops;
  watchTiming fast = timing(50ms, 1000ms);

  Launch() {
    clock->ending = [this] { return watched && watched->hasEnded(); };
    ops.playerProgram = [this] {
      events.push_back("exe");
      return outcome::of<std::string>::ok("C:\\Games\\ruffle.exe");
    };
    ops.workArea = [] { return workAreaInfo{1366, 728, 1}; };
    ops.logPath = [this] { return log(); };
    ops.startPlayer = [this](const std::string& exe, const std::vector<std::string>& args,
                             const std::string& log, const std::string&) {
      events.push_back("start " + exe + " " + log);
      startedArgs = args;
      return started(player);
    };
  }
  // The waiting thread must end before the test's objects go.
  ~Launch() override { player->end(0); }

  watchTiming timing(ms tick, ms deadline, ms follow = 50ms) {
    return {tick, deadline, follow, clock};
  }
  outcome::of<std::shared_ptr<playerProcess>> started(std::shared_ptr<fakePlayer> p) {
    watched = p;
    return outcome::of<std::shared_ptr<playerProcess>>::ok(std::move(p));
  }
  std::string log() const { return (dir.path() / "ruffle.log").string(); }

  // Lets the follower take one more look at the player after the deadline, and waits until that
  // look is over: the follower then waits on the clock again.
  void followerLooks() {
    size_t before = player->checkCount();
    clock->advanceWaiter(50ms);
    ASSERT_TRUE(waitFor([&] { return player->checkCount() > before && clock->waiting() > 0; }));
  }
};

TEST_F(Launch, WindowSeenAtTheFirstTickAfterItShows) {
  player->shownAt = 120ms;
  auto r = launch::launchGame(ops, testSession(), false, "medium", fast);
  ASSERT_FALSE(r.err);
  EXPECT_TRUE(*r.value);
  // Ticks at 50, 100 and 150 ms: the window counts from the third on.
  EXPECT_EQ(player->checks(), (std::vector<ms>{50ms, 100ms, 150ms}));
  EXPECT_EQ(clock->elapsed(), 150ms);

  EXPECT_EQ(events, (std::vector<std::string>{"exe", "start C:\\Games\\ruffle.exe " + log()}));
  // The size comes from the platform's work area.
  EXPECT_EQ(startedArgs, launch::ruffleArgs(testSession(), false, "medium", {1342, 680, true}));
}

TEST_F(Launch, WindowAlreadyThereIsSeenOnlyAtTheFirstTick) {
  player->shownAt = 0ms;
  auto r = launch::launchGame(ops, testSession(), true, "best", timing(200ms, 5000ms));
  ASSERT_FALSE(r.err);
  EXPECT_TRUE(*r.value);
  EXPECT_EQ(player->checks(), std::vector<ms>{200ms});
  EXPECT_EQ(startedArgs.size(), 32u);
}

TEST_F(Launch, NoWindowBeforeTheDeadlineIsNotSeenWithoutError) {
  auto r = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 400ms));
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  EXPECT_EQ(clock->elapsed(), 400ms);
  EXPECT_EQ(player->checks(), (std::vector<ms>{50ms, 100ms, 150ms, 200ms, 250ms, 300ms, 350ms}));
}

TEST_F(Launch, TicksMissedDuringSlowChecksAreDropped) {
  player->slowChecks = 2;  // the first two checks span four ticks each
  player->checkTime = 200ms;
  auto r = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 800ms));
  ASSERT_FALSE(r.err);
  // After a slow check the one tick due is taken at once and the missed ones are dropped:
  // queued ticks would show as a burst of checks at the same moment.
  EXPECT_EQ(player->checks(),
            (std::vector<ms>{50ms, 250ms, 450ms, 500ms, 550ms, 600ms, 650ms, 700ms, 750ms}));
}

TEST_F(Launch, EarlyExitMessages) {
  struct row {
    std::optional<uint32_t> code;
    std::string log;
    bool writeLog;
    std::string want;
  } rows[] = {
      {0, "", false, "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 0)."},
      {0xC0000005u, "", true, "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 3221225477)."},
      {std::nullopt, "", false, "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 0)."},
      {0xFFFFFFFFu, "", false, "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 4294967295)."},
      {1, "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nERROR: bad movie\n\n", true,
       "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 1).\nl8\nl9\nERROR: bad movie"},
      {2, "  only line  ", true, "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 2).\nonly line"},
  };
  for (const row& r : rows) {
    auto p = std::make_shared<fakePlayer>(clock);
    ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                          const std::string&) {
      if (r.writeLog)
        writeAll(log(), r.log);
      else
        std::filesystem::remove(log());
      p->end(r.code);
      return started(p);
    };
    auto before = clock->elapsed();
    auto res = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 5000ms));
    ASSERT_TRUE(res.err) << r.want;
    EXPECT_TRUE(res.err->isUser());
    EXPECT_EQ(res.err->text(), r.want);
    // Told at once, not at a tick.
    EXPECT_EQ(clock->elapsed(), before);
    EXPECT_TRUE(p->checks().empty());
  }
}

TEST_F(Launch, LogNotOpenedForThisPlayerIsNotQuoted) {
  // Lines left by an earlier player would pass for this one's reasons.
  writeAll(log(), "earlier player\n");
  player->logged = false;
  player->end(9);
  auto r = launch::launchGame(ops, testSession(), false, "best", fast);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(), "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 9).");
}

TEST_F(Launch, ExitWhileWatchingEndsTheWatchAtOnce) {
  clock->at(180ms, [&] { player->end(0xC0000005u); });
  auto r = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 5000ms));
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(), "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 3221225477).");
  EXPECT_EQ(player->checks(), (std::vector<ms>{50ms, 100ms, 150ms}));
  EXPECT_EQ(clock->elapsed(), 180ms);  // not at the next tick
}

// The player's log line for a movie it could not fetch; it then shows nothing and never ends.
const std::string kMovie404 =
    "\x1b[2m2026-12-17T14:41:14.123456Z\x1b[0m \x1b[31mERROR\x1b[0m "
    "\x1b[2mruffle_desktop::player\x1b[0m\x1b[2m:\x1b[0m Async error: HTTP Status is not OK: Got "
    "404 Not Found status: 404 redirected: false length: 0\n";
const std::string kNotLoaded404 =
    "Không tải được dữ liệu game (Client.swf) từ máy chủ (lỗi HTTP 404). Hãy kiểm tra kết nối "
    "mạng rồi bấm CHƠI NGAY lần nữa; nếu vẫn lỗi, hãy báo cho quản trị viên máy chủ.";

TEST_F(Launch, MovieThatFailsToLoadEndsThePlayerWithAMessage) {
  clock->at(120ms, [&] { writeAll(log(), " INFO ruffle_desktop: loading\n" + kMovie404); });
  auto r = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 5000ms));
  ASSERT_TRUE(r.err);
  EXPECT_EQ(*r.err, outcome::error::user(kNotLoaded404));
  EXPECT_TRUE(player->terminated);
  EXPECT_EQ(clock->elapsed(), 150ms);
}

TEST_F(Launch, FailureLinesAreNotReadWhenTheLogIsNotThisPlayers) {
  writeAll(log(), kMovie404);
  player->logged = false;
  auto r = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 300ms));
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  EXPECT_FALSE(player->terminated);
  followerLooks();
  EXPECT_FALSE(player->terminated);
}

TEST_F(Launch, SlowMovieIsFollowedPastTheDeadlineNotCutShort) {
  auto r = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 300ms));
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  followerLooks();
  followerLooks();
  EXPECT_FALSE(player->terminated);  // still loading: left running
  writeAll(log(), kMovie404);        // the download fails later on
  clock->advanceWaiter(50ms);
  EXPECT_TRUE(waitFor([&] { return player->terminated.load(); }, 5s));
}

TEST_F(Launch, WindowShownAfterTheDeadlineStopsTheFollower) {
  player->shownAt = 400ms;
  auto r = launch::launchGame(ops, testSession(), false, "best", timing(50ms, 200ms));
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  auto checks = player->checkCount();
  clock->advanceWaiter(250ms);
  ASSERT_TRUE(waitFor([&] { return player->checkCount() == checks + 1; }));
  writeAll(log(), kMovie404);  // a game under way may log such lines for its own loads
  // Nothing waits to look again.
  EXPECT_FALSE(waitFor([&] { return clock->waiting() > 0; }, 100ms));
  clock->advance(200ms);
  EXPECT_EQ(player->checkCount(), checks + 1);
  EXPECT_FALSE(player->terminated);
}

TEST_F(Launch, PlayAgainEndsEarlierPlayersThatNeverShowedAWindow) {
  launch::startedPlayers earlier;
  auto unseen = std::make_shared<fakePlayer>(clock);
  auto shown = std::make_shared<fakePlayer>(clock);
  shown->shownAt = 0ms;
  auto ended = std::make_shared<fakePlayer>(clock);
  std::vector<std::shared_ptr<fakePlayer>> next{shown, unseen, ended, player};
  std::vector<std::string> order;
  ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                        const std::string&) {
    order.push_back(std::string("start; unseen ") + (unseen->terminated ? "ended" : "running"));
    auto p = next.front();
    next.erase(next.begin());
    return started(p);
  };
  auto play = [&] {
    return launch::launchGame(ops, earlier, testSession(), false, "best",
                              timing(20ms, 100ms, 20ms));
  };
  EXPECT_EQ(play().value, true);
  EXPECT_EQ(play().value, false);
  ended->end(0);
  EXPECT_TRUE(play().err);
  EXPECT_EQ(play().value, false);
  // The unseen player was ended before the next start, not after it; the game on screen and the
  // player that had already ended were left alone.
  EXPECT_EQ(order, (std::vector<std::string>{"start; unseen running", "start; unseen running",
                                             "start; unseen ended", "start; unseen ended"}));
  EXPECT_TRUE(unseen->terminated);
  EXPECT_FALSE(shown->terminated);
  EXPECT_FALSE(ended->terminated);
  for (auto& p : {unseen, shown, ended}) p->end(0);
}

// Two plays at once (a page that calls twice without waiting): each looks for earlier players
// before either has added its own, so the later start ends the earlier one once it is added.
TEST_F(Launch, TwoPlaysAtOnceLeaveNoEarlierPlayerUnseen) {
  launch::startedPlayers earlier;
  auto follow = [&](const std::shared_ptr<fakePlayer>& process, bool seen) {
    auto p = std::make_shared<launch::startedPlayer>();
    p->process = process;
    p->seen = seen;
    return p;
  };
  auto shownBefore = std::make_shared<fakePlayer>(clock),
       first = std::make_shared<fakePlayer>(clock), second = std::make_shared<fakePlayer>(clock);
  auto a = follow(shownBefore, true), b = follow(first, false), c = follow(second, false);
  earlier.add(a);
  earlier.endUnseen();  // the first play's look
  earlier.endUnseen();  // the second play's look, before the first has added its player
  earlier.add(b);
  EXPECT_FALSE(first->terminated);
  earlier.add(c);
  EXPECT_TRUE(first->terminated);
  EXPECT_FALSE(second->terminated);
  EXPECT_FALSE(shownBefore->terminated);
  for (auto& p : {shownBefore, second}) p->end(0);
}

TEST_F(Launch, MissingPlayerStartsNothing) {
  const std::string missing = "Không tìm thấy ruffle.exe trong thư mục C:\\x.";
  ops.playerProgram = [&] { return outcome::error::user(missing); };
  auto r = launch::launchGame(ops, testSession(), false, "best", fast);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(*r.err, outcome::error::user(missing));
  EXPECT_TRUE(events.empty());
}

TEST_F(Launch, FailedStartIsAUserErrorWithTheReason) {
  ops.startPlayer = [](const std::string&, const std::vector<std::string>&, const std::string&,
                       const std::string&) {
    return outcome::error::other("Access is denied. (5)");
  };
  auto r = launch::launchGame(ops, testSession(), false, "best", fast);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(*r.err, outcome::error::user("Không mở được Ruffle: Access is denied. (5)"));
  EXPECT_EQ(events, std::vector<std::string>{"exe"});
}

// Platforms give no log path: the launch puts the log in the settings folder.
TEST(LaunchOps, LogInTheSettingsFolderUnlessToldOtherwise) {
  EXPECT_EQ(launch::ops{}.logPath(),
            paths::join(platform::pathStyle(), {settings::dir(), "ruffle.log"}));
}

// The exit result crosses from the waiting thread to the watch while checks run; many short
// launches on the steady clock give the thread checker its chances.
TEST(LaunchConcurrency, PlayerEndingDuringTheWatch) {
  tempDir dir;
  for (int round = 0; round < 30; ++round) {
    auto p = std::make_shared<fakePlayer>();
    launch::ops ops;
    ops.playerProgram = [] { return outcome::of<std::string>::ok("ruffle.exe"); };
    ops.workArea = [] { return workAreaInfo{}; };
    ops.logPath = [&] { return (dir.path() / "ruffle.log").string(); };
    ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                          const std::string&) {
      return outcome::of<std::shared_ptr<launch::playerProcess>>::ok(p);
    };
    std::thread ender([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(round * 300));
      p->end(round);
    });
    auto r = launch::launchGame(ops, testSession(), false, "best", {1ms, 5000ms});
    ender.join();
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->text(),
              "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi " + std::to_string(round) + ").");
  }
}

// A player not seen by the deadline is followed on a thread of its own while the next Play ends
// it and its waiting thread reports the end.
TEST(LaunchConcurrency, PlayAgainWhileThePlayerIsFollowed) {
  tempDir dir;
  launch::startedPlayers earlier;
  std::vector<std::shared_ptr<fakePlayer>> players;
  launch::ops ops;
  ops.playerProgram = [] { return outcome::of<std::string>::ok("ruffle.exe"); };
  ops.workArea = [] { return workAreaInfo{}; };
  ops.logPath = [&] { return (dir.path() / "ruffle.log").string(); };
  ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                        const std::string&) {
    players.push_back(std::make_shared<fakePlayer>());
    return outcome::of<std::shared_ptr<launch::playerProcess>>::ok(players.back());
  };
  for (int round = 0; round < 20; ++round) {
    auto r = launch::launchGame(ops, earlier, testSession(), false, "best", {1ms, 3ms, 1ms});
    ASSERT_EQ(r.value, false);
  }
  for (std::size_t k = 0; k + 1 < players.size(); ++k) EXPECT_TRUE(players[k]->terminated) << k;
  players.back()->end(0);
}

}  // namespace

namespace {

// Ruffle's report of a renderer it could not create, as current builds write it before their
// crash box, and as builds before nightly-2024-10-10 wrote it before they ended.
const std::string kNoRendererPanic =
    "\nthread 'main' (4242) panicked at desktop\\src\\app.rs:502:14:\nGUI controller should be "
    "created: No compatible graphics backends of any kind were available\nnote: run with "
    "`RUST_BACKTRACE=1` environment variable to display a backtrace\n";
const std::string kNoRendererReturned =
    "No compatible graphics backends of any kind were available\nError: No compatible graphics "
    "backends of any kind were available\n";

// Players that cannot draw with the backends in `failing`: each writes its report at once, and
// either waits in its crash box (until it is ended) or ends by itself; the others show their
// window.
struct drawingPlayers {
  std::set<std::string> failing;
  bool endsByItself = false;
  std::string report = kNoRendererPanic;
  std::vector<std::shared_ptr<fakePlayer>> started;
  std::vector<std::vector<std::string>> args;
};

}  // namespace

class LaunchGraphics : public Launch {
 protected:
  drawingPlayers players;
  std::string memory = (dir.path() / "Quellmar" / "graphics.txt").string();

  LaunchGraphics() {
    ops.graphicsBackends = {"default", "dx12", "vulkan", "gl"};
    ops.graphicsMemoryPath = [this] { return memory; };
    ops.startPlayer = [this](const std::string&, const std::vector<std::string>& args,
                             const std::string& log, const std::string&) {
      auto p = std::make_shared<fakePlayer>(clock);
      auto at = std::find(args.begin(), args.end(), "--graphics");
      std::string backend = at == args.end() ? "default" : *(at + 1);
      players.args.push_back(args);
      players.started.push_back(p);
      if (players.failing.count(backend)) {
        writeAll(log, players.report);
        if (players.endsByItself) p->end(1);
      } else {
        writeAll(log, " INFO ruffle_desktop: Using graphics API\n");
        p->shownAt = clock->elapsed();
      }
      return started(p);
    };
  }
  ~LaunchGraphics() override {
    for (auto& p : players.started) p->end(0);
  }
  outcome::of<bool> play() { return launch::launchGame(ops, testSession(), false, "best", fast); }
  std::vector<std::string> today() {
    return launch::ruffleArgs(testSession(), false, "best", {1342, 680, true});
  }
  std::vector<std::string> with(const std::string& backend) {
    auto a = today();
    a.insert(a.end() - 1, {"--graphics", backend});
    return a;
  }
  std::string remembered() { return fs::exists(memory) ? readAll(memory) : "(none)"; }
};

// The default cannot draw: that player is ended (its crash box goes with it) and the next backend
// is tried with the same arguments and "--graphics"; the one that drew is used from then on, and
// when it fails later (a new driver) the order starts again.
TEST_F(LaunchGraphics, APlayerThatCannotDrawIsStartedAgainWithTheNextBackend) {
  for (bool endsByItself : {false, true}) {
    SCOPED_TRACE(endsByItself ? "ends by itself" : "waits in its crash box");
    fs::remove(memory);
    players = {};
    players.endsByItself = endsByItself;
    players.report = endsByItself ? kNoRendererReturned : kNoRendererPanic;
    players.failing = {"default"};
    auto r = play();
    ASSERT_FALSE(r.err) << r.err->text();
    EXPECT_TRUE(*r.value);
    EXPECT_EQ(players.args, (std::vector<std::vector<std::string>>{today(), with("dx12")}));
    EXPECT_EQ(players.started[0]->terminated, !endsByItself);
    EXPECT_EQ(remembered(), "dx12\n");

    // The next play starts with it at once.
    players = {};
    players.failing = {"default"};
    ASSERT_FALSE(play().err);
    EXPECT_EQ(players.args, (std::vector<std::vector<std::string>>{with("dx12")}));

    // A new driver: the remembered one fails, the order starts again, and the default is kept.
    players = {};
    players.failing = {"dx12"};
    ASSERT_FALSE(play().err);
    EXPECT_EQ(players.args, (std::vector<std::vector<std::string>>{with("dx12"), today()}));
    EXPECT_EQ(remembered(), "default\n");
  }
}

TEST_F(LaunchGraphics, WhenNoBackendCanDrawThePlayerGetsOneMessage) {
  players.failing = {"default", "dx12", "vulkan", "gl"};
  auto r = play();
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(),
            "Máy tính này không vẽ được game: Ruffle không dùng được card đồ họa theo cách vẽ nào "
            "(đã thử: mặc định, dx12, vulkan, gl). Hãy cập nhật driver card đồ họa rồi bấm CHƠI "
            "NGAY lần nữa. Game không chạy được khi điều khiển máy tính từ xa (Remote Desktop) "
            "hoặc trong máy ảo.");
  ASSERT_EQ(players.started.size(), 4u);
  for (auto& p : players.started) EXPECT_TRUE(p->terminated);
  EXPECT_EQ(remembered(), "(none)");
}

// Only the player's own report of its renderer starts it again: another panic, a movie that
// failed, a remembered name that is not a backend of this platform.
TEST_F(LaunchGraphics, OtherFailuresAreNotRetried) {
  struct {
    const char* report;
    bool ends;
  } cases[] = {
      {"\nthread 'main' panicked at desktop\\src\\app.rs:488:18:\nWindow should be created: "
       "OsError\n",
       true},
      {" ERROR ruffle_desktop::player: Async error: HTTP Status is not OK: Got status: 404\n",
       false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.report);
    players = {};
    players.failing = {"default"};
    players.report = c.report;
    players.endsByItself = c.ends;
    auto r = play();
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->text().find("card đồ họa"), std::string::npos);
    EXPECT_EQ(players.args.size(), 1u);
  }
  fs::create_directories(fs::path(memory).parent_path());
  writeAll(memory, "metal\n");
  players = {};
  ASSERT_FALSE(play().err);
  EXPECT_EQ(players.args, (std::vector<std::vector<std::string>>{today()}));
}
