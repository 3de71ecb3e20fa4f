// The branding rules over a scripted window system: centring arithmetic and the per-pass
// decisions over time.
#include "branding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace branding;

namespace {

using namespace std::chrono_literals;

const geometry::rect kMonitor{0, 0, 1920, 1080};
// 40 pixels shorter than the monitor, as with a taskbar at the bottom. Windows are centred in this
// area, while full screen is judged by the whole monitor.
const geometry::rect kWork{0, 0, 1920, 1040};

struct fakeWindow {
  std::optional<geometry::rect> r;
  bool maximized = false, minimized = false;
  std::optional<branding::monitorAreas> mon = branding::monitorAreas{kMonitor, kWork};
  std::string title = "Ruffle";
  // Zero is an answer, a window without an icon, and gets ours; none is no answer, and that icon
  // is then left unset.
  std::optional<branding::iconId> bigIcon = 0, smallIcon = 0;  // none: the window does not answer
};

// Answers come from `wins`, and the calls the tests care about are written to `log`. Moves, titles
// and icons are stored back, so the next pass sees the effect of the last one, as it would with
// real windows.
class fakeSystem : public windowSystem {
 public:
  std::map<branding::windowId, fakeWindow> wins;
  // Kept beside the map, which sorts by id, so that a test can choose the order in which windows
  // are listed.
  std::vector<branding::windowId> order;
  std::vector<std::string> log;
  // Time moves when a test or gameRunning advances it; nothing sleeps, so periods of many seconds
  // are tested at once and exactly.
  std::chrono::steady_clock::time_point clock{};
  int runningPasses = 0;  // gameRunning answers true this many times
  std::vector<std::chrono::milliseconds> waits;

  // The reference stays valid when more windows are added, because map elements do not move.
  fakeWindow& add(windowId id, std::optional<geometry::rect> r) {
    order.push_back(id);
    wins[id].r = r;
    return wins[id];
  }
  long count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }

  std::vector<branding::windowId> windowsToBrand() override { return order; }
  void setIdentity(windowId w) override { note("identity", w); }
  std::optional<geometry::rect> windowRect(windowId w) override { return wins[w].r; }
  bool isMaximized(windowId w) override { return wins[w].maximized; }
  bool isMinimized(windowId w) override { return wins[w].minimized; }
  std::optional<branding::monitorAreas> monitorOf(windowId w) override {
    // Logged although it changes nothing: the number of these entries shows how often a window was
    // examined for centring.
    note("monitor", w);
    return wins[w].mon;
  }
  void moveWindow(windowId w, std::int32_t x, std::int32_t y) override {
    note("move", w, " " + std::to_string(x) + "," + std::to_string(y));
    // Needs a window whose rectangle is known; a move of an unreadable one would dereference an
    // empty optional.
    geometry::rect& r = *wins[w].r;
    // The new rectangle is built in full before it is assigned, so the width and height still come
    // from the old edges.
    r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
  }
  std::string title(windowId w) override { return wins[w].title; }
  void setTitle(windowId w) override {
    note("title", w);
    wins[w].title = branding::brandTitle;
  }
  std::optional<branding::iconId> icon(windowId w, iconKind k) override {
    return k == iconKind::bigIcon ? wins[w].bigIcon : wins[w].smallIcon;
  }
  void setIcon(windowId w, iconKind k, iconId icon) override {
    bool big = k == iconKind::bigIcon;
    note(big ? "big" : "small", w, " " + std::to_string(icon));
    (big ? wins[w].bigIcon : wins[w].smallIcon) = icon;
  }
  bool gameRunning(std::chrono::milliseconds wait) override {
    waits.push_back(wait);
    clock += wait;
    // The decrement comes after the test: with 2 the answers are true, true, false.
    return runningPasses-- > 0;
  }
  std::chrono::steady_clock::time_point now() override { return clock; }
  // The log's growth, one piece a call: "" when nothing new, none once it is no longer followed.
  std::vector<std::optional<std::string>> logPieces;
  size_t logReads = 0;
  int endings = 0;
  std::optional<std::string> logGrowth() override {
    if (logReads < logPieces.size()) return logPieces[logReads++];
    ++logReads;
    // After the scripted pieces the log stays quiet, or stays gone if the last piece was none. The
    // call is counted either way, so a test can tell whether the log was asked for at all.
    return logPieces.empty() || logPieces.back() ? std::optional<std::string>("") : std::nullopt;
  }
  void endGame() override { ++endings; }

 private:
  void note(const char* what, windowId w, const std::string& more = "") {
    log.push_back(std::string(what) + " " + std::to_string(w) + more);
  }
};

// Takes a position and a size, whereas geometry::rect holds edges: at(5, 5, 1000, 700) is {5, 5,
// 1005, 705}.
geometry::rect at(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return {x, y, x + w, y + h};
}

branding::state startedAt(std::chrono::steady_clock::time_point start) {
  branding::state st;
  st.start = start;
  return st;
}

TEST(Branding, CentringRules) {
  struct row {
    const char* name;
    std::optional<geometry::rect> r;
    bool ok;
    const char* move;  // expected log entry, or "" for no move
    geometry::rect work = kWork;
    geometry::rect monitor = kMonitor;
    bool noMonitor = false, maximized = false, minimized = false;
  };
  // A window of 1000 by 700 goes to x = (1920 - 1000) / 2 = 460 and y = (1040 - 700) / 2 = 170,
  // plus the work area's own corner: 40 + 170 = 210 below a top taskbar, -1920 + 460 = -1460 on
  // the left monitor. A height of 1200 would give y = -80, clamped to 0; a width of 2001 gives -81
  // / 2 = -40, not -41.
  const row rows[] = {
      {.name = "work-area centre", .r = at(5, 5, 1000, 700), .ok = true, .move = "move 1 460,170"},
      {.name = "already in place", .r = at(460, 170, 1000, 700), .ok = true, .move = ""},
      {.name = "taller than the work area: top clamped",
       .r = at(5, 5, 1000, 1200),
       .ok = true,
       .move = "move 1 460,0"},
      {.name = "odd overhang truncates toward zero",
       .r = at(5, 5, 2001, 700),
       .ok = true,
       .move = "move 1 -40,170"},
      {.name = "work area below a top taskbar",
       .r = at(5, 5, 1000, 700),
       .ok = true,
       .move = "move 1 460,210",
       .work = {0, 40, 1920, 1080}},
      {.name = "monitor left of the primary",
       .r = at(5, 5, 1000, 700),
       .ok = true,
       .move = "move 1 -1460,170",
       .work = {-1920, 0, 0, 1040},
       .monitor = {-1920, 0, 0, 1080}},
      {.name = "full screen", .r = at(0, 0, 1920, 1080), .ok = true, .move = ""},
      {.name = "full screen with borders outside",
       .r = at(-8, -8, 1936, 1096),
       .ok = true,
       .move = ""},
      {.name = "monitor-sized but not from its corner",
       .r = at(10, 10, 1920, 1080),
       .ok = true,
       .move = "move 1 0,0"},
      {.name = "maximised", .r = at(-8, -8, 1936, 1056), .ok = true, .move = "", .maximized = true},
      {.name = "minimised",
       .r = at(-32000, -32000, 160, 28),
       .ok = false,
       .move = "",
       .minimized = true},
      {.name = "no monitor", .r = at(5, 5, 1000, 700), .ok = false, .move = "", .noMonitor = true},
      {.name = "rectangle unreadable", .r = std::nullopt, .ok = false, .move = ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    fakeSystem ws;
    fakeWindow& fw = ws.add(1, c.r);
    fw.maximized = c.maximized;
    fw.minimized = c.minimized;
    fw.mon = c.noMonitor ? std::nullopt : std::optional{branding::monitorAreas{c.monitor, c.work}};
    branding::centred got = branding::centerWindow(ws, 1);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.r, c.r.value_or(geometry::rect{}));  // the rectangle before any move
    std::vector<std::string> moves;
    // Other entries, such as the monitor query, are left out, so a row states the move alone.
    for (auto& e : ws.log)
      if (e.rfind("move", 0) == 0) moves.push_back(e);
    EXPECT_EQ(moves, std::string(c.move).empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.move});
  }
}

TEST(Branding, ExtremeRectanglesDoNotOverflow) {
  fakeSystem ws;
  ws.add(1, geometry::rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  // Both the window and the work area span 4294967295, more than a signed 32-bit integer holds,
  // and the monitor's right edge lies left of its left edge.
  ws.wins[1].mon = branding::monitorAreas{{INT32_MAX - 10, INT32_MAX - 10, INT32_MIN, INT32_MIN},
                                          {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
  EXPECT_TRUE(
      branding::centerWindow(ws, 1).ok);  // defined, wrapped arithmetic; sanitizers watch it
}

TEST(Branding, RecentredAfterResizeOnlyWithinTwentySeconds) {
  fakeSystem ws;
  ws.add(1, at(5, 5, 800, 600));
  branding::state st = startedAt(ws.clock);
  branding::brandingPass(ws, st, {});
  // (1920 - 800) / 2 = 560 and (1040 - 600) / 2 = 220.
  EXPECT_EQ(ws.count("move 1 560,220"), 1);

  ws.clock += 5s;  // same size: not looked at again
  brandingPass(ws, st, {});
  // Still the one query of the first pass: a window whose recorded size has not changed is
  // skipped.
  EXPECT_EQ(ws.count("monitor 1"), 1);

  ws.clock += 5s;  // 10 s: the game resizes itself
  ws.wins[1].r = at(560, 220, 1024, 768);
  brandingPass(ws, st, {});
  EXPECT_EQ(ws.count("move 1 448,136"), 1);

  ws.clock = st.start + 19999ms;  // still inside the period
  ws.wins[1].r = at(0, 0, 640, 480);
  brandingPass(ws, st, {});
  EXPECT_EQ(ws.count("move 1 640,280"), 1);

  // The limit itself is outside: 19999 ms still centres, 20 s does not.
  ws.clock = st.start + 20s;  // the period is over
  ws.wins[1].r = at(0, 0, 1280, 720);
  brandingPass(ws, st, {});
  ws.clock = st.start + 25s;
  ws.wins[1].r = at(0, 0, 1024, 768);
  brandingPass(ws, st, {});
  // The queries are those at 0 s, 10 s and 19.999 s; the two later size changes caused none.
  EXPECT_EQ(ws.count("monitor 1"), 3);
  EXPECT_EQ(ws.wins[1].r, at(0, 0, 1024, 768));
}

TEST(Branding, SizeBookkeepingDecidesWhoIsTriedAgain) {
  fakeSystem ws;
  ws.add(1, at(0, 0, 0, 0));  // listed before it has a size
  ws.add(2, std::nullopt);    // rectangle cannot be read
  ws.add(3, at(-8, -8, 1936, 1056)).maximized = true;
  ws.add(4, at(-32000, -32000, 160, 28)).minimized = true;
  ws.add(5, at(460, 170, 1000, 700));  // already centred
  branding::state st = startedAt(ws.clock);
  // Several passes tell a window that is settled after one look from one that is tried again each
  // time.
  for (int i = 0; i < 3; ++i) {
    branding::brandingPass(ws, st, {});
    ws.clock += 400ms;
  }
  // A window with no size or no readable rectangle is passed over before its monitor is asked for,
  // and no size is recorded, so it stays a candidate.
  EXPECT_EQ(ws.count("monitor 1") + ws.count("monitor 2"), 0);
  EXPECT_EQ(st.centredSize.count(1) + st.centredSize.count(2), 0u);
  // The maximised size is what makes the restore below count as a resize: 800 by 600 differs from
  // it, so the window is centred then.
  EXPECT_EQ((st.centredSize[3]), (geometry::pixelSize{1936, 1056}));  // recorded, left alone
  EXPECT_EQ(st.centredSize.count(4), 0u);                             // minimised: tried every pass
  EXPECT_EQ(ws.count("monitor 5"), 1);
  EXPECT_EQ((st.centredSize[5]), (geometry::pixelSize{1000, 700}));
  for (auto& e : ws.log) EXPECT_EQ(e.rfind("move", 0), std::string::npos) << e;

  // Three passes have taken 1.2 s, so the centring period is still open.
  ws.wins[1].r = at(5, 5, 800, 600);  // gets its real size
  ws.wins[3].r = at(5, 5, 800, 600);  // restored from maximised
  ws.wins[3].maximized = false;
  branding::brandingPass(ws, st, {});
  EXPECT_EQ(ws.count("move 1 560,220"), 1);
  EXPECT_EQ(ws.count("move 3 560,220"), 1);
}

TEST(Branding, IdentityOncePerWindowEvenWhenItFailed) {
  fakeSystem ws;  // the fake's identity call achieves nothing, as a failing one would
  // A window of zero size is not centred, which keeps moves and monitor queries out of the way
  // here and in the tests below.
  ws.add(1, at(0, 0, 0, 0));
  branding::state st = startedAt(ws.clock);
  branding::brandingPass(ws, st, {});
  ws.add(2, at(0, 0, 0, 0));
  brandingPass(ws, st, {});
  ws.clock += 30s;
  brandingPass(ws, st, {});
  EXPECT_EQ(ws.count("identity 1"), 1);
  EXPECT_EQ(ws.count("identity 2"), 1);
}

TEST(Branding, TitleSentOnlyWhenItDiffers) {
  const std::pair<const char*, bool> rows[] = {
      {"Quellmar", false}, {"Ruffle", true}, {"quellmar", true},
      {"Quellmar ", true}, {"", true},       {"Quellmar\xC2\xA0", true},
  };
  // The comparison is exact to the byte: another letter case, a trailing space or a trailing
  // no-break space all count as a different title.
  for (auto [title, sent] : rows) {
    fakeSystem ws;
    ws.add(1, at(0, 0, 0, 0)).title = title;
    branding::state st = startedAt(ws.clock);
    branding::brandingPass(ws, st, {});
    EXPECT_EQ(ws.count("title 1"), sent ? 1 : 0) << title;
    // The first pass left the right title in the fake, so a second one has nothing to send.
    brandingPass(ws, st, {});
    EXPECT_EQ(ws.count("title 1"), sent ? 1 : 0) << title << " (second pass)";
  }
}

TEST(Branding, TitleAndIconsRestoredAfterTheGameChangesThem) {
  fakeSystem ws;
  ws.add(1, at(0, 0, 0, 0));
  branding::state st = startedAt(ws.clock);
  const brandIcons mine{101, 102};
  branding::brandingPass(ws, st, mine);
  ws.clock += 60s;  // long after the centring period
  ws.wins[1].title = "Ruffle - game.swf";
  ws.wins[1].bigIcon = 7;
  brandingPass(ws, st, mine);
  // The second pass sends just the two things the game changed; the small icon is still 102, and
  // the identity is not repeated.
  EXPECT_EQ(ws.log, (std::vector<std::string>{"identity 1", "title 1", "big 1 101", "small 1 102",
                                              "title 1", "big 1 101"}));
}

TEST(Branding, IconRules) {
  struct row {
    const char* name;
    brandIcons mine;
    std::optional<branding::iconId> currentBig, currentSmall;
    std::vector<std::string> sets;
  };
  const row rows[] = {
      {"both differ", {101, 102}, 0, 0, {"big 1 101", "small 1 102"}},
      {"already ours", {101, 102}, 101, 102, {}},
      {"big failed to load", {std::nullopt, 102}, 0, 0, {"small 1 102"}},
      {"neither loaded", {}, 0, 0, {}},
      {"window does not answer for big", {101, 102}, std::nullopt, 0, {"small 1 102"}},
      {"swapped icons are replaced", {101, 102}, 102, 101, {"big 1 101", "small 1 102"}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    fakeSystem ws;
    fakeWindow& fw = ws.add(1, at(0, 0, 0, 0));
    fw.title = branding::brandTitle;
    fw.bigIcon = c.currentBig;
    fw.smallIcon = c.currentSmall;
    branding::state st = startedAt(ws.clock);
    // With the identity marked as done and the title already right, icon calls are all that can
    // appear, so the whole log can be compared.
    st.identified.insert(1);
    branding::brandingPass(ws, st, c.mine);
    EXPECT_EQ(ws.log, c.sets);
  }
}

TEST(Branding, PassWorksThroughWindowsInListOrder) {
  fakeSystem ws;
  // Window 2 is listed before window 1, so working in order of id would fail here.
  ws.add(2, at(5, 5, 800, 600));
  ws.add(1, at(0, 0, 0, 0));
  branding::state st = startedAt(ws.clock);
  branding::brandingPass(ws, st, {101, 102});
  // Each window gets all its steps before the next one starts. Window 1 has no size and therefore
  // no monitor or move entry.
  EXPECT_EQ(ws.log, (std::vector<std::string>{"identity 2", "monitor 2", "move 2 560,220",
                                              "title 2", "big 2 101", "small 2 102", "identity 1",
                                              "title 1", "big 1 101", "small 1 102"}));
}

TEST(Branding, RunPassesUntilTheGameEnds) {
  fakeSystem ws;
  ws.add(1, at(0, 0, 0, 0)).title = branding::brandTitle;
  ws.runningPasses = 2;
  branding::runBranding(ws, {});
  // The third wait is the one that answers false and ends the run, so two running answers mean
  // three waits.
  EXPECT_EQ(ws.waits, (std::vector<std::chrono::milliseconds>{400ms, 400ms, 400ms}));
  EXPECT_EQ(ws.count("identity 1"), 1);

  // `runningPasses` is 0, so the first question already answers no; the window is centred all the
  // same, because a pass comes before the question.
  fakeSystem ended;  // the game is already gone after the first pass
  ended.add(1, at(5, 5, 800, 600));
  branding::runBranding(ended, {});
  EXPECT_EQ(ended.waits.size(), 1u);
  EXPECT_EQ(ended.count("move 1 560,220"), 1);
}

// The follow of a player that has shown nothing, in place of a launcher that may be gone.
TEST(Branding, PlayerWhoseLogReportsAFailureIsEndedAfterTheLaunchersGrace) {
  const std::string notFound =
      "2026-01-01T00:00:00.000000Z ERROR ruffle_desktop::player: Async error: HTTP Status is not "
      "OK: Got 404 Not Found status: 404 redirected: false length: 0\n";
  const std::string noRenderer =
      "thread 'main' panicked at desktop/src/app.rs:502:14:\nGUI controller should be created: "
      "No compatible graphics backends of any kind were available\n";
  struct row {
    const char* name;
    std::vector<std::optional<std::string>> pieces;
    bool window = false;  // a game window is there from the first pass
    // Passes are counted from 0, which is free to mean never because an ending needs the grace to
    // run out first.
    int endedAfterPass;   // the pass after which the game is ended; 0: never
  };
  // The cut falls before the words of the error and leaves out the newline, so this piece alone is
  // not a complete line.
  const std::string half = notFound.substr(0, 40);
  // Pass n runs at n x 400 ms. A failure read in pass 0 is 5 s old at 5.0 s, and the first pass
  // from then on is 13, at 5.2 s; read in pass 1 it is due at 5.4 s, hence pass 14 at 5.6 s. A
  // piece of none stops the following for good, so the failure queued behind it has no effect.
  const row rows[] = {
      // One pass every 400 ms: the failure read in pass 1, 5 s later is pass 14.
      {"movie not found", {"starting\n", notFound}, false, 14},
      {"line written in two pieces", {half, notFound.substr(40)}, false, 14},
      {"renderer could not be created", {noRenderer}, false, 13},
      {"nothing said", {"starting\n", "loading\n"}, false, 0},
      {"line not yet ended", {half}, false, 0},
      {"a window was seen first", {notFound}, true, 0},
      {"the log emptied for another player", {"a\n", std::nullopt, notFound}, false, 0},
      {"no log handed over", {std::nullopt}, false, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    fakeSystem ws;
    if (c.window) ws.add(1, at(0, 0, 800, 600)).title = branding::brandTitle;
    ws.logPieces = c.pieces;
    branding::state st;
    st.start = ws.now();
    int endedAfter = 0;
    // 40 passes cover 16 s, far beyond the grace, so a late or second ending would show.
    for (int pass = 0; pass < 40; ++pass) {
      // The pass comes before the log is followed, so a window present from the start is seen
      // before the first read, and the log is then not read at all.
      branding::brandingPass(ws, st, {});
      branding::followLog(ws, st);
      if (ws.endings && !endedAfter) endedAfter = pass;
      ws.clock += branding::passWait;
    }
    EXPECT_EQ(endedAfter, c.endedAfterPass);
    // The fake goes on running after endGame, so a follow that did not stop there would end the
    // game again in later passes.
    EXPECT_LE(ws.endings, 1);
    // Once it stops following, the log is not read again.
    if (c.window) {
      EXPECT_EQ(ws.logReads, 0u);
    }
  }
}

// A game that shows its window after a failure line is no longer the launcher's to end.
TEST(Branding, WindowShownWithinTheGraceKeepsThePlayer) {
  fakeSystem ws;
  ws.logPieces = {"Async error: Got 404\n"};
  branding::state st;
  st.start = ws.now();
  for (int pass = 0; pass < 40; ++pass) {
    // Pass 5 is 2 s after the line was read in pass 0, well inside the 5 s of grace.
    if (pass == 5) ws.add(1, at(0, 0, 800, 600));
    branding::brandingPass(ws, st, {});
    branding::followLog(ws, st);
    ws.clock += branding::passWait;
  }
  EXPECT_EQ(ws.endings, 0);
}

}  // namespace
