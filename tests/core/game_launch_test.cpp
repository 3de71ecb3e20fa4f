/*
 * Checks the way from a session to a running player: the window size, the argument list, the start
 * and the watch that follows, and the timer that closes the launcher. The launch tests fill
 * launchOps with lambdas that hand out a fakePlayer, whose window time, log and exit they control.
 * launchGame yields true once the window is seen, false at the deadline, and an error when the
 * player cannot start, exits early or fails to load its movie. The tests run on real time, so
 * their upper bounds are loose. A fakePlayer must be ended before a test is over, because a thread
 * waits for its exit.
 */
#include "game_launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_browser.h"
#include "platform.h"
#include "test_env.h"
#include "wait_for.h"

using namespace launch;

namespace {

using namespace std::chrono_literals;
using clock_ = std::chrono::steady_clock;

// ---- window size ----

TEST(WindowSize, WorkAreaTable) {
  // The cases fit a margin of 24 by 48 pixels at 96 DPI that grows with the DPI. What remains is
  // divided by 1400 × 800, and the smaller whole quotient is the factor. For 3840 × 2088 at 144
  // DPI the margins are 36 and 72, leaving 3804 × 2016; the quotients are 2.7 and 2.5, so the
  // factor is 2 and the window 2800 × 1600.
  struct row {
    int32_t w, h;
    int dpi;
    gameWindowSize want;
  } rows[] = {
      {1920, 1040, 96, {1400, 800, false}},
      {1920, 1040, 144, {1400, 800, false}},
      {3840, 2120, 96, {2800, 1600, false}},
      {3840, 2088, 144, {2800, 1600, false}},
      {1424, 848, 96, {1400, 800, false}},
      {1423, 848, 96, {1399, 800, true}},
      {1366, 728, 96, {1342, 680, true}},
      {600, 400, 96, {640, 400, true}},  // larger than the work area
      {0, 0, 96, {1400, 800, false}},    // the query failed
      {0, 0, 144, {1400, 800, false}},
      {-1920, 1040, 96, {1400, 800, false}},
      // Factor 1 at 120 DPI with a margin that is not whole in pixels: 1816 × 1010 -> 1786 × 950.
      {1816, 1010, 120, {1400, 800, false}},
      // Wide but low: the height decides.
      {7680, 848, 96, {1400, 800, false}},
      {7680, 847, 96, {1400, 799, true}},
      // Tall but narrow: the width decides.
      {1400, 4000, 96, {1376, 800, true}},
      // Huge: a shrunk window never goes below 640 × 400 nor beyond 1400 × 800.
      {100, 100, 96, {640, 400, true}},
      {5000, 700, 96, {1400, 652, true}},
  };
  // When not even factor 1 fits, the window counts as shrunk and each side is limited on its own,
  // without keeping the proportions: 5000 × 700 leaves 4976 × 652, which becomes 1400 × 652.
  for (const row& r : rows) {
    EXPECT_EQ(launch::gameWindowFor(launch::scaledWorkArea(r.w, r.h, r.dpi)), r.want)
        << r.w << " x " << r.h << " at " << r.dpi;
  }
}

TEST(WindowSize, ScaleBelowOneCountsAsOneAndNonsenseFallsBack) {
  EXPECT_EQ(launch::gameWindowFor({1920, 1040, 0.5}), (launch::gameWindowSize{1400, 800, false}));
  // Taken literally, a scale of 0 would remove the margin. The expected 1342 × 680 is 1366 − 24 by
  // 728 − 48, the margin at scale 1.
  EXPECT_EQ(launch::gameWindowFor({1366, 728, 0}), (launch::gameWindowSize{1342, 680, true}));
  // The fallback has to come before any conversion to an integer, because converting NaN to one is
  // undefined.
  EXPECT_EQ(launch::gameWindowFor({std::nan(""), 1040, 1}),
            (launch::gameWindowSize{1400, 800, false}));
  // The largest rectangle a work area can describe still gives a defined size.
  auto huge = launch::gameWindowFor(launch::scaledWorkArea(INT32_MAX, INT32_MAX, 96));
  EXPECT_FALSE(huge.shrunk);
  EXPECT_GT(huge.width, 1400);
  // Both sides must come from the same whole factor. Dividing first matters, since a width of this
  // size times 800 would overflow a 32-bit int.
  EXPECT_EQ(huge.width / 1400 * 800, huge.height);
}

// ---- command line ----

session sampleSession() {
  session s;
  s.info.Server = "game.example:8080";
  s.info.Base = "http://game.example:8080";
  s.info.Host = "game.example";
  s.info.GamePort = 7210;
  s.info.PolicyPort = 8843;
  s.info.AssetsPath = "/assets/";
  s.username = "Nguyễn Văn A";
  // The slash and the space make the escaped form in the asset path differ from the raw form
  // passed in -Ptoken.
  s.token = "ab/c d";
  return s;
}

// Pins the whole list, order included. The later tests pick arguments by index: 8 and 10 for the
// size, 12 for the scale mode, 19 and 20 for the paths, 24 for the token and 30 for the movie.
TEST(RuffleArgs, WindowedListInOrder) {
  auto args = launch::ruffleArgs(sampleSession(), false, "high", {1400, 800, false});
  const std::string P = "http://game.example:8080/assets/k/ab%2Fc%20d/";
  const std::vector<std::string> want = {"--tcp-connections",
                                         "allow",
                                         "--load-behavior",
                                         "streaming",
                                         "--quality",
                                         "high",
                                         "--no-gui",
                                         "--width",
                                         "1400",
                                         "--height",
                                         "800",
                                         "--scale",
                                         "show-all",
                                         "--force-scale",
                                         "--letterbox",
                                         "on",
                                         "-Pserverip=game.example",
                                         "-Pserverport=7210",
                                         "-Ppolicyfileport=8843",
                                         "-Pgamepath=" + P,
                                         "-Prespath=" + P + "Resource/",
                                         "-Pusername=Nguyễn Văn A",
                                         "-Ptime=0",
                                         "-Pfcm=0",
                                         "-Ptoken=ab/c d",
                                         "-Psource=NULL",
                                         "-Pregdate=0",
                                         "-Pservername=Quellmar",
                                         "-Pphoneprize=2",
                                         "-Pusertype=infinity",
                                         P + "Game/Client.swf"};
  EXPECT_EQ(args, want);
}

TEST(RuffleArgs, ScaleModeSizeAndFullScreenFlag) {
  // Only a shrunk window that is not full screen gets "no-scale". In full screen the shrunk flag
  // has no effect on the scale mode.
  struct row {
    bool fullscreen;
    gameWindowSize size;
    const char* scale;
  } rows[] = {
      {false, {1400, 800, false}, "show-all"}, {false, {2800, 1600, false}, "show-all"},
      {false, {1342, 680, true}, "no-scale"},  {true, {1342, 680, true}, "show-all"},
      {true, {2800, 1600, false}, "show-all"},
  };
  for (const row& r : rows) {
    auto args = launch::ruffleArgs(sampleSession(), r.fullscreen, "best", r.size);
    SCOPED_TRACE(r.scale + std::string(r.fullscreen ? " full screen" : " windowed"));
    // Full screen inserts one argument at index 16 and moves the rest up by one, which is why the
    // movie is then taken from the end of the list.
    ASSERT_EQ(args.size(), r.fullscreen ? 32u : 31u);
    EXPECT_EQ(args[8], std::to_string(r.size.width));
    EXPECT_EQ(args[10], std::to_string(r.size.height));
    EXPECT_EQ(args[12], r.scale);
    EXPECT_EQ(args[16], r.fullscreen ? "--fullscreen" : "-Pserverip=game.example");
    EXPECT_EQ(args.back().substr(args.back().size() - 15), "Game/Client.swf");
  }
}

// Letters, digits and the marks in the first row stay as they are; other bytes become % and two
// upper-case hex digits. Escaping goes byte by byte, so "ế" gives three groups for its three UTF-8
// bytes. The case with a NUL passes its length, 5, because the string would otherwise stop at the
// NUL.
TEST(RuffleArgs, TokenEscapedAsOnePathSegment) {
  struct row {
    std::string token, escaped;
  } rows[] = {
      {"AZaz09-._~$&+:=@", "AZaz09-._~$&+:=@"},
      {"/;,? %!'()*", "%2F%3B%2C%3F%20%25%21%27%28%29%2A"},
      {"\"#<>[]\\^`{|}", "%22%23%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
      {"ế", "%E1%BA%BF"},
      {std::string("a\0b\x7f\xff", 5), "a%00b%7F%FF"},
      {"", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(launch::escapePathSegment(r.token), r.escaped) << r.token;
    session s = sampleSession();
    s.token = r.token;
    auto args = launch::ruffleArgs(s, false, "best", {});
    // An empty token still keeps its place in the path as an empty segment, giving "k//".
    const std::string P = "http://game.example:8080/assets/k/" + r.escaped + "/";
    EXPECT_EQ(args[19], "-Pgamepath=" + P);
    EXPECT_EQ(args[20], "-Prespath=" + P + "Resource/");
    EXPECT_EQ(args[24], "-Ptoken=" + r.token);
    EXPECT_EQ(args[30], P + "Game/Client.swf");
  }
}

// ---- start and watch ----

// A player that shows its window at a chosen moment and ends when told.
class fakePlayer : public playerProcess {
 public:
  uint32_t pid() const override { return 4242; }
  // Blocks the calling thread until end() is called. The flag stays set, so a player ended before
  // anyone waits returns at once.
  std::optional<uint32_t> waitExit() override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return ended_; });
    return code_;
  }
  // Notes the time on entry, before any delay, so the gaps in checks include the length of the
  // slow ones. The call is counted first, so slowChecks = 2 delays exactly the first two. The
  // delay runs with the lock held, so end() has to wait for it.
  bool windowShown() override {
    std::lock_guard lock(mu_);
    checks.push_back(clock_::now());
    if (checks.size() <= slowChecks) std::this_thread::sleep_for(checkTime);
    // Reads the clock again after the delay, so a slow check reports the window as it is when the
    // check finishes.
    return shownAt && clock_::now() >= *shownAt;
  }
  // Sets the flag under the lock before notifying, so a thread about to wait cannot miss the end.
  // An empty code means the exit code could not be had.
  void end(std::optional<uint32_t> code) {
    std::lock_guard lock(mu_);
    ended_ = true;
    code_ = code;
    cv_.notify_all();
  }

  bool writesLog() const override { return logged; }
  // Ends the player as well as noting the call, so a thread blocked in waitExit() is released just
  // as by a real exit.
  void terminate() override {
    terminated = true;
    end(137);
  }

  bool logged = true;
  // Atomic because a test may read it while another thread terminates the player.
  std::atomic<bool> terminated{false};
  std::optional<clock_::time_point> shownAt;
  size_t slowChecks = 0;
  std::chrono::milliseconds checkTime{0};
  std::vector<clock_::time_point> checks;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool ended_ = false;
  std::optional<uint32_t> code_;
};

class Launch : public ::testing::Test {
 protected:
  tempDir dir;
  std::shared_ptr<fakePlayer> player = std::make_shared<fakePlayer>();
  std::vector<std::string> events;
  std::vector<std::string> startedArgs;
  launchOps ops;
  // The time between window checks, then the deadline for the window to appear.
  watchTiming fast{50ms, 1000ms};

  Launch() {
    ops.playerProgram = [this] {
      events.push_back("exe");
      return outcome<std::string>::ok("C:\\Games\\ruffle.exe");
    };
    ops.gameWindow = [] { return launch::gameWindowSize{1342, 680, true}; };
    ops.logPath = [this] { return (dir.path() / "ruffle.log").string(); };
    ops.startPlayer = [this](const std::string& exe, const std::vector<std::string>& args,
                             const std::string& log) {
      events.push_back("start " + exe + " " + log);
      startedArgs = args;
      // Returns the fixture's own player, so a test can steer it before and after the launch.
      return outcome<std::shared_ptr<launch::playerProcess>>::ok(player);
    };
    // Records how many checks have run so far, which shows whether the helper was started before
    // the watch.
    ops.startHelper = [this](playerProcess& p) {
      events.push_back("helper " + std::to_string(p.pid()) + " after " +
                       std::to_string(player->checks.size()) + " checks");
    };
  }
  // The waiting thread must end before the test's objects go.
  ~Launch() override { player->end(0); }

  std::string log() const { return (dir.path() / "ruffle.log").string(); }
};

TEST_F(Launch, WindowSeenAtTheFirstTickAfterItShows) {
  auto start = clock_::now();
  player->shownAt = start + 120ms;
  auto r = launch::launchGame(ops, sampleSession(), false, "medium", fast);
  auto took = clock_::now() - start;
  ASSERT_FALSE(r.err);
  EXPECT_TRUE(*r.value);
  // Ticks at 50, 100 and 150 ms: the window counts from the third on.
  ASSERT_EQ(player->checks.size(), 3u);
  EXPECT_GE(player->checks[0] - start, 50ms);
  EXPECT_GE(took, 150ms);
  // Well below the 1000 ms deadline, so the launch must have returned because it saw the window.
  EXPECT_LT(took, 800ms);

  EXPECT_EQ(events, (std::vector<std::string>{"exe", "start C:\\Games\\ruffle.exe " + log(),
                                              "helper 4242 after 0 checks"}));
  EXPECT_EQ(startedArgs, launch::ruffleArgs(sampleSession(), false, "medium", {1342, 680, true}));
}

TEST_F(Launch, WindowAlreadyThereIsSeenOnlyAtTheFirstTick) {
  player->shownAt = clock_::now();
  auto start = clock_::now();
  // The window is there from the start, yet the first look comes only after one full tick of 200
  // ms. The long deadline keeps a slow machine from turning this into a miss.
  auto r = launch::launchGame(ops, sampleSession(), true, "best", {200ms, 5000ms});
  ASSERT_FALSE(r.err);
  EXPECT_TRUE(*r.value);
  ASSERT_EQ(player->checks.size(), 1u);
  EXPECT_GE(player->checks[0] - start, 200ms);
  EXPECT_EQ(startedArgs.size(), 32u);
}

TEST_F(Launch, NoWindowBeforeTheDeadlineIsNotSeenWithoutError) {
  auto start = clock_::now();
  auto r = launch::launchGame(ops, sampleSession(), false, "best", {50ms, 400ms});
  auto took = clock_::now() - start;
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  EXPECT_GE(took, 400ms);
  EXPECT_LT(took, 1000ms);
  // Eight ticks of 50 ms fit in 400 ms. Six are enough, to allow for late wake-ups, but more than
  // eight would mean extra checks.
  EXPECT_GE(player->checks.size(), 6u);
  EXPECT_LE(player->checks.size(), 8u);
}

TEST_F(Launch, TicksMissedDuringSlowChecksAreDropped) {
  player->slowChecks = 2;  // the first two checks span four ticks each
  player->checkTime = 200ms;
  auto r = launch::launchGame(ops, sampleSession(), false, "best", {50ms, 800ms});
  ASSERT_FALSE(r.err);
  // Once checks are quick again, at most one waiting tick is taken at once; queued ticks would
  // show as a burst of checks right after one another.
  ASSERT_GE(player->checks.size(), 5u);
  // Counts gaps in a row shorter than half a tick. One is allowed for the single tick that was
  // waiting, and a normal gap sets the count back to zero.
  int shortInARow = 0;
  for (size_t k = 1; k < player->checks.size(); ++k) {
    bool isShort = player->checks[k] - player->checks[k - 1] < 25ms;
    shortInARow = isShort ? shortInARow + 1 : 0;
    EXPECT_LT(shortInARow, 2) << "check " << k;
  }
  // Sixteen ticks fit in 800 ms, and the two slow checks use up about 400 ms of them. Around ten
  // checks are expected, so more than 12 would mean that missed ticks were made up.
  EXPECT_LE(player->checks.size(), 12u);
}

TEST_F(Launch, EarlyExitMessages) {
  struct row {
    // Codes are shown as unsigned decimals, so 0xC0000005 reads 3221225477, and an unknown code
    // reads 0. At most the last three lines of the log are quoted, with blank lines at the end
    // dropped and outer spaces trimmed: of the ten lines in the fifth row, l8, l9 and the error
    // remain. An empty log adds nothing to the message.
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
    // A fakePlayer stays ended once ended, so each row needs a new one.
    auto p = std::make_shared<fakePlayer>();
    ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&) {
      // Writes or removes the log at the moment of the start, so no row can quote lines left by
      // the row before it.
      if (r.writeLog)
        writeAll(log(), r.log);
      else
        std::filesystem::remove(log());
      // The player is over before launchGame even receives it, so the exit has to be noticed
      // without a window check.
      p->end(r.code);
      return outcome<std::shared_ptr<launch::playerProcess>>::ok(p);
    };
    auto start = clock_::now();
    auto res = launch::launchGame(ops, sampleSession(), false, "best", {50ms, 5000ms});
    ASSERT_TRUE(res.err) << r.want;
    EXPECT_TRUE(res.err->isUser());
    EXPECT_EQ(res.err->text(), r.want);
    // The deadline is 5 s, so a quick return shows that the exit itself ended the watch.
    EXPECT_LT(clock_::now() - start, 1000ms);
  }
}

TEST_F(Launch, LogNotOpenedForThisPlayerIsNotQuoted) {
  // Lines left by an earlier player would pass for this one's reasons.
  writeAll(log(), "earlier player\n");
  player->logged = false;
  player->end(9);
  auto r = launch::launchGame(ops, sampleSession(), false, "best", fast);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(), "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 9).");
}

TEST_F(Launch, ExitWhileWatchingEndsTheWatch) {
  // An exit at 180 ms leaves room for about three checks at 50 ms, of which at least two must have
  // run.
  std::thread ender([&] {
    std::this_thread::sleep_for(180ms);
    player->end(0xC0000005u);
  });
  auto r = launch::launchGame(ops, sampleSession(), false, "best", {50ms, 5000ms});
  // Joined before the ASSERT, because a failed ASSERT leaves the function and destroying a thread
  // that is still joinable ends the whole program.
  ender.join();
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->text(), "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 3221225477).");
  EXPECT_GE(player->checks.size(), 2u);
}

// The player's log line for a movie it could not fetch; it then shows nothing and never ends.
const std::string kMovie404 =
    "\x1b[2m2026-12-17T14:41:14.123456Z\x1b[0m \x1b[31mERROR\x1b[0m "
    "\x1b[2mruffle_desktop::player\x1b[0m\x1b[2m:\x1b[0m Async error: HTTP Status is not OK: Got "
    "404 Not Found status: 404 redirected: false length: 0\n";
// The status number in this text comes from the log line. That line wraps its parts in terminal
// colour codes, so the search must find the error in spite of them.
const std::string kNotLoaded404 =
    "Không tải được dữ liệu game (Client.swf) từ máy chủ (lỗi HTTP 404). Hãy kiểm tra kết nối "
    "mạng rồi bấm CHƠI NGAY lần nữa; nếu vẫn lỗi, hãy báo cho quản trị viên máy chủ.";

TEST_F(Launch, MovieThatFailsToLoadEndsThePlayerWithAMessage) {
  // Writes the log only after the watch has begun, so a single look at the start would not find
  // the error.
  std::thread writer([&] {
    std::this_thread::sleep_for(120ms);
    writeAll(log(), " INFO ruffle_desktop: loading\n" + kMovie404);
  });
  auto start = clock_::now();
  auto r = launch::launchGame(ops, sampleSession(), false, "best", {50ms, 5000ms});
  writer.join();
  ASSERT_TRUE(r.err);
  EXPECT_EQ(*r.err, userError(kNotLoaded404));
  // This player does not exit on its own, so launchGame has to end it before reporting the
  // failure.
  EXPECT_TRUE(player->terminated);
  EXPECT_LT(clock_::now() - start, 1000ms);
}

TEST_F(Launch, FailureLinesAreNotReadWhenTheLogIsNotThisPlayers) {
  writeAll(log(), kMovie404);
  player->logged = false;
  auto r = launch::launchGame(ops, sampleSession(), false, "best", {50ms, 300ms});
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  // Leaves time after the deadline, so a thread still following the player would have had its
  // chance to act on the log.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(player->terminated);
}

TEST_F(Launch, SlowMovieIsFollowedPastTheDeadlineNotCutShort) {
  // The window is not seen within 300 ms, so launchGame returns false while the player is still
  // followed in the background.
  watchTiming t{50ms, 300ms, 50ms};
  auto r = launch::launchGame(ops, sampleSession(), false, "best", t);
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(player->terminated);  // still loading: left running
  writeAll(log(), kMovie404);        // the download fails later on
  // The end comes from another thread after launchGame has returned, so it is polled for, up to 2
  // s, instead of checked once.
  EXPECT_TRUE(waitFor([&] { return player->terminated.load(); }, 2s));
}

TEST_F(Launch, WindowShownAfterTheDeadlineStopsTheFollower) {
  // The window comes 200 ms after the deadline, so only the background follower can see it.
  player->shownAt = clock_::now() + 400ms;
  auto r = launch::launchGame(ops, sampleSession(), false, "best", {50ms, 200ms, 50ms});
  ASSERT_FALSE(r.err);
  EXPECT_FALSE(*r.value);
  std::this_thread::sleep_for(500ms);
  auto checks = player->checks.size();
  writeAll(log(), kMovie404);  // a game under way may log such lines for its own loads
  std::this_thread::sleep_for(200ms);
  // An unchanged count shows that the follower has stopped looking, not merely that it ignored the
  // error line.
  EXPECT_EQ(player->checks.size(), checks);
  EXPECT_FALSE(player->terminated);
}

TEST_F(Launch, PlayAgainEndsEarlierPlayersThatNeverShowedAWindow) {
  // Carries the started players from one launchGame call to the next, which is how a later call
  // can find and end one whose window was not seen.
  launch::startedPlayers earlier;
  auto unseen = std::make_shared<fakePlayer>();
  auto shown = std::make_shared<fakePlayer>();
  shown->shownAt = clock_::now();
  auto ended = std::make_shared<fakePlayer>();
  std::vector<std::shared_ptr<fakePlayer>> next{shown, unseen, ended, player};
  std::vector<std::string> order;
  // Hands out the prepared players in turn and notes at each start whether the unseen one has
  // already been terminated, which fixes the order of ending and starting.
  ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&) {
    order.push_back(std::string("start; unseen ") + (unseen->terminated ? "ended" : "running"));
    auto p = next.front();
    next.erase(next.begin());
    return outcome<std::shared_ptr<launch::playerProcess>>::ok(p);
  };
  watchTiming t{20ms, 100ms, 20ms};
  auto play = [&] { return launch::launchGame(ops, earlier, sampleSession(), false, "best", t); };
  // The first call gets shown and sees its window; the second gets unseen and runs into the
  // deadline. The third ends unseen, then starts a player that has already exited and so fails.
  // The fourth starts the fixture's player, which shows no window either.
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
  // Releases the thread still waiting on shown. For the other two a second end() does no harm, and
  // the fixture's destructor takes care of its own player.
  for (auto& p : {unseen, shown, ended}) p->end(0);
}

TEST_F(Launch, MissingPlayerStartsNothing) {
  const std::string missing = "Không tìm thấy ruffle.exe trong thư mục C:\\x.";
  ops.playerProgram = [&] { return outcome<std::string>::fail(userError(missing)); };
  auto r = launch::launchGame(ops, sampleSession(), false, "best", fast);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(*r.err, userError(missing));
  // The replaced playerProgram records nothing, so an empty list means that neither startPlayer
  // nor startHelper ran.
  EXPECT_TRUE(events.empty());
}

TEST_F(Launch, FailedStartIsAUserErrorWithTheReasonAndNoHelper) {
  ops.startPlayer = [](const std::string&, const std::vector<std::string>&, const std::string&) {
    return outcome<std::shared_ptr<launch::playerProcess>>::fail(
        error::other("Access is denied. (5)"));
  };
  auto r = launch::launchGame(ops, sampleSession(), false, "best", fast);
  ASSERT_TRUE(r.err);
  // The start fails with a general error; launchGame puts its own words in front of the reason and
  // turns it into a user error.
  EXPECT_EQ(*r.err, userError("Không mở được Ruffle: Access is denied. (5)"));
  EXPECT_EQ(events, std::vector<std::string>{"exe"});
}

// The exit result crosses from the waiting thread to the watch while checks run; many short
// launches give the thread checker its chances.
TEST(LaunchConcurrency, PlayerEndingDuringTheWatch) {
  tempDir dir;
  for (int round = 0; round < 30; ++round) {
    auto p = std::make_shared<fakePlayer>();
    launch::launchOps ops;
    ops.playerProgram = [] { return outcome<std::string>::ok("ruffle.exe"); };
    ops.gameWindow = [] { return launch::gameWindowSize{}; };
    ops.logPath = [&] { return (dir.path() / "ruffle.log").string(); };
    ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&) {
      return outcome<std::shared_ptr<launch::playerProcess>>::ok(p);
    };
    ops.startHelper = [](playerProcess&) {};
    std::thread ender([&] {
      // The exit moves from 0 to 8.7 ms over the 30 rounds, in steps of 0.3 ms against ticks of 1
      // ms, so it falls at varying points before, between and during checks.
      std::this_thread::sleep_for(std::chrono::microseconds(round * 300));
      p->end(round);
    });
    auto r = launch::launchGame(ops, sampleSession(), false, "best", {1ms, 5000ms});
    ender.join();
    ASSERT_TRUE(r.err);
    // Using the round as exit code shows that the code handed over is the one from this player.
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
  launch::launchOps ops;
  ops.playerProgram = [] { return outcome<std::string>::ok("ruffle.exe"); };
  ops.gameWindow = [] { return launch::gameWindowSize{}; };
  ops.logPath = [&] { return (dir.path() / "ruffle.log").string(); };
  ops.startPlayer = [&](const std::string&, const std::vector<std::string>&, const std::string&) {
    players.push_back(std::make_shared<fakePlayer>());
    return outcome<std::shared_ptr<launch::playerProcess>>::ok(players.back());
  };
  ops.startHelper = [](playerProcess&) {};
  // No player here shows a window, so each round reaches the 3 ms deadline and leaves one for the
  // next round to end.
  for (int round = 0; round < 20; ++round) {
    auto r = launch::launchGame(ops, earlier, sampleSession(), false, "best", {1ms, 3ms, 1ms});
    ASSERT_EQ(r.value, false);
  }
  // The last player is left out because no later launch followed to end it. Writing k + 1 < size()
  // instead of subtracting avoids wrapping around if the list is empty.
  for (std::size_t k = 0; k + 1 < players.size(); ++k) EXPECT_TRUE(players[k]->terminated) << k;
  // Releases the thread waiting on the last player before the objects of this test go away.
  players.back()->end(0);
}

// ---- close timer ----

TEST(CloseTimer, TerminatesOnTheWindowThreadAfterTheDelay) {
  fakePage w;  // quit throws off its window thread
  auto start = clock_::now();
  // Returns at once and lets the delay run elsewhere, so the test can look at the browser both
  // before and after the 300 ms.
  launch::startCloseTimer(w.host, 300ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(w.browser.quitted());
  while (!w.browser.quitted() && clock_::now() - start < 5s) std::this_thread::sleep_for(10ms);
  // The wait above gives up after 5 s, so a timer that does not fire fails here instead of hanging
  // the test.
  EXPECT_TRUE(w.browser.quitted());
  EXPECT_GE(clock_::now() - start, 300ms);
}

}  // namespace
