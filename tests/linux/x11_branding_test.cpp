// The game window search and the branding over X11, against stand-in players on the test's X
// server. First: Xlib's macros None and Bool would break its declarations.
#include <gtest/gtest.h>
// after gtest
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <future>
#include <regex>

#include "app_icons.h"
#include "screen_metrics.h"
#include "test_env.h"
#include "wait_for.h"
#include "x11_branding.h"
#include "x11_windows.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using lnx::x11Connection;

// The object that comes back kills and reaps its process when it goes out of scope, so a test that
// returns early at an ASSERT leaves no player behind.
childProcess standin(const std::string& script) {
  return childProcess(QLM_STANDIN_PLAYER_PATH, {},
                      {{"QLM_STANDIN_SCRIPT", script}, {"QLM_STANDIN_MAX_MS", "30000"}});
}

// Polls until the player has at least `want` windows or 5 s have passed, and returns the last list
// either way. A timeout shows only as a short list, so callers check the size themselves;
// comparing it with exactly 1 also catches a window too many.
std::vector<Window> windowsOf(const x11Connection& x, const childProcess& c, size_t want) {
  std::vector<Window> ws;
  waitFor([&] { return (ws = lnx::gameWindows(x, c.pid())).size() >= want; }, 5s);
  return ws;
}

std::string netName(const x11Connection& x, Window w) {
  return lnx::textProperty(x.get(), w, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"))
      .value_or("<none>");
}

// The client area's top-left corner on the root window.
std::pair<int, int> origin(const x11Connection& x, Window w) {
  int ox = 0, oy = 0;
  Window child;
  // Under a window manager the window's own x and y are relative to its frame, so its (0, 0) is
  // translated to the root instead. Xlib insists on `child`; it is not used.
  XTranslateCoordinates(x.get(), w, x.root(), 0, 0, &ox, &oy, &child);
  return {ox, oy};
}

TEST(X11GameWindows, ListsOnlyThePlayersOwnViewableTopLevelWindows) {
  x11Connection x;
  ASSERT_TRUE(x);
  auto withDialog = standin("window;dialog");
  auto other = standin("window");
  auto noPid = standin("nopid;window");
  auto hidden = standin("hidden");

  auto mine = windowsOf(x, withDialog, 1);
  auto theirs = windowsOf(x, other, 1);
  ASSERT_EQ(mine.size(), 1u);  // the dialog is transient for the game window
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_NE(mine[0], theirs[0]);
  EXPECT_EQ(netName(x, mine[0]), "Ruffle - Client.swf");
  EXPECT_EQ(windowsOf(x, noPid, 1).size(), 1u);  // tied to its process by the X server
  // An empty list is also what a player that has not started yet gives, so there is nothing to
  // poll for. The pause gives the hidden window time to exist before its absence from the list
  // means anything.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(lnx::gameWindows(x, hidden.pid()).empty());

  kill(other.pid(), SIGKILL);
  ASSERT_TRUE(other.waitFor(5s));
  EXPECT_TRUE(waitFor([&] { return lnx::gameWindows(x, other.pid()).empty(); }, 5s));
}

// The stand-in's window is the real player's as winit makes it on X11.
TEST(X11StandIn, MakesItsWindowAsThePlayerDoes) {
  x11Connection x;
  ASSERT_TRUE(x);
  auto shown = standin("window 640 480");
  auto loading = standin("hidden 640 480");
  auto ws = windowsOf(x, shown, 1);
  ASSERT_EQ(ws.size(), 1u);
  Window w = ws[0];
  EXPECT_EQ(netName(x, w), "Ruffle - Client.swf");
  // The old WM_NAME and the UTF-8 _NET_WM_NAME are separate properties, and different readers use
  // one or the other, so both are checked.
  EXPECT_EQ(lnx::textProperty(x.get(), w, XA_WM_NAME, XA_STRING), "Ruffle - Client.swf");
  EXPECT_EQ(wmClass(x.get(), w), (std::pair<std::string, std::string>{"main", "rs.ruffle.Ruffle"}));
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(lnx::textProperty(x.get(), w, XA_WM_CLIENT_MACHINE, XA_STRING), u.nodename);
  auto pid = lnx::cardinals(x.get(), w, x.atom("_NET_WM_PID"), XA_CARDINAL);
  EXPECT_EQ(pid, (std::vector<unsigned long>{static_cast<unsigned long>(shown.pid())}));
  auto icon = lnx::cardinals(x.get(), w, x.atom("_NET_WM_ICON"), XA_CARDINAL);
  ASSERT_TRUE(icon);
  // An image in _NET_WM_ICON is its width, its height, then one value per pixel: 2 + 32 * 32 =
  // 1026 values.
  EXPECT_EQ(icon->size(), 2u + 32 * 32);
  EXPECT_EQ((*icon)[0], 32u);
  EXPECT_EQ((*icon)[1], 32u);
  Atom* protocols = nullptr;
  int n = 0;
  ASSERT_TRUE(XGetWMProtocols(x.get(), w, &protocols, &n));
  // Xlib allocates the list, so it is copied before being freed. The comparison below depends on
  // the order of the protocols too.
  std::vector<Atom> got(protocols, protocols + n);
  XFree(protocols);
  EXPECT_EQ(got, (std::vector<Atom>{x.atom("WM_DELETE_WINDOW"), x.atom("_NET_WM_PING")}));
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x.get(), w, &hints, &supplied));
  // With neither flag set the window claims no position, which leaves its placing to a window
  // manager.
  EXPECT_EQ(hints.flags & (PPosition | USPosition), 0);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(x.get(), w, &a));
  EXPECT_EQ(std::pair(a.width, a.height), std::pair(640, 480));

  // While its movie loads, the window is made, retitled and sized but not mapped.
  Window hidden = 0;
  // gameWindows leaves out unmapped windows, so the root's children are searched directly. Asking
  // for the title as well as the pid waits until the window has been retitled and passes over any
  // other window of the same process.
  ASSERT_TRUE(waitFor([&] {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned k = 0;
    XQueryTree(x.get(), x.root(), &root, &parent, &kids, &k);
    for (unsigned i = 0; i < k; ++i)
      if (lnx::windowPid(x, kids[i]) == loading.pid() &&
          netName(x, kids[i]) == "Ruffle - Client.swf")
        hidden = kids[i];
    if (kids) XFree(kids);
    return hidden != 0;
  }));
  ASSERT_TRUE(XGetWindowAttributes(x.get(), hidden, &a));
  EXPECT_EQ(a.map_state, IsUnmapped);
  EXPECT_EQ(std::pair(a.width, a.height), std::pair(640, 480));
}

// What the stand-in writes for a movie that could not be fetched, as the real player logs it.
TEST(X11StandIn, LogsAFailedMovieAsThePlayerDoesColouredUnlessNoColor) {
  // This text becomes part of a regular expression below. It holds no special characters, so it
  // matches only itself; a change that adds any must escape them.
  const std::string msg =
      "Async error: HTTP Status is not OK: Got 404 Not Found status: 404 redirected: false "
      "length: 0";
  const std::string ts = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)";
  struct {
    const char* noColor;
    std::string pattern;
  } cases[] = {
      {"", "\x1b\\[2m" + ts +
               "\x1b\\[0m \x1b\\[31mERROR\x1b\\[0m "
               "\x1b\\[2mruffle_desktop::player\x1b\\[0m\x1b\\[2m:\x1b\\[0m "},
      {"1", ts + " ERROR ruffle_desktop::player: "},
  };
  for (auto& c : cases) {
    // Started through the shell because the output is needed and because NO_COLOR='' sets the
    // variable to an empty value, where childProcess would remove it. Empty must still give
    // colours.
    std::string cmd = std::string("NO_COLOR='") + c.noColor +
                      "' QLM_STANDIN_SCRIPT=unloaded QLM_STANDIN_MAX_MS=1000 " +
                      QLM_STANDIN_PLAYER_PATH;
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_TRUE(out);
    std::string text;
    char buf[512];
    for (size_t k; (k = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, k);
    int status = pclose(out);
    // Never ends by itself: only its life limit in the stand-in ended it.
    EXPECT_EQ(WEXITSTATUS(status), 237);
    // regex_match must cover the whole output, so any further line, or a missing newline at the
    // end, fails the test.
    EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern + msg + "\n"))) << text;
  }
}

TEST(X11GameWindows, AWindowThatOnlyClaimsThePlayersPidIsNotTakenNorBranded) {
  x11Connection x;
  ASSERT_TRUE(x);
  auto game = standin("window 640 480 5 5");
  auto mine = windowsOf(x, game, 1);
  ASSERT_EQ(mine.size(), 1u);
  // Another program's window carrying the player's pid, made on this very host.
  auto forger = standin("claim " + std::to_string(game.pid()) + ";window 300 200 900 700");
  Window forged = 0;
  ASSERT_TRUE(waitFor([&] {
    auto ws = lnx::gameWindows(x, forger.pid());
    forged = ws.empty() ? 0 : ws[0];
    return forged != 0;
  }));
  EXPECT_EQ(lnx::windowPid(x, forged), forger.pid());
  EXPECT_EQ(lnx::gameWindows(x, game.pid()), mine);

  // brandGame stays until the game ends, hence the thread of its own. The future from std::async
  // waits in its destructor, so the game has to be killed before `helper` goes out of scope.
  auto helper = std::async(std::launch::async, [&] { lnx::brandGame(game.pid()); });
  EXPECT_TRUE(waitFor([&] { return netName(x, mine[0]) == "Quellmar"; }, 5s));
  // The real window is branded by now; the extra time lets a wrongly chosen forged window be
  // renamed or moved before it is checked.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(netName(x, forged), "Ruffle - Client.swf");
  EXPECT_EQ(origin(x, forged), (std::pair{900, 700}));
  EXPECT_EQ(wmClass(x.get(), forged),
            (std::pair<std::string, std::string>{"main", "rs.ruffle.Ruffle"}));
  kill(game.pid(), SIGKILL);
  ASSERT_TRUE(game.waitFor(5s));
  EXPECT_EQ(helper.wait_for(2s), std::future_status::ready);
}

// Whether a dialog transient for `w` is mapped.
bool dialogShown(const x11Connection& x, Window w) {
  // Looks only at the root's direct children, which is enough without a window manager; one that
  // puts windows into frames would move the dialog a level down.
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned k = 0;
  XQueryTree(x.get(), x.root(), &root, &parent, &kids, &k);
  bool shown = false;
  for (unsigned i = 0; i < k; ++i) {
    Window owner = 0;
    XWindowAttributes a{};
    shown = shown || (XGetTransientForHint(x.get(), kids[i], &owner) && owner == w &&
                      XGetWindowAttributes(x.get(), kids[i], &a) && a.map_state == IsViewable);
  }
  if (kids) XFree(kids);
  return shown;
}

TEST(X11Branding, TitleClassIconsAndCentringAppliedAndKeptUntilTheGameEnds) {
  x11Connection x;
  ASSERT_TRUE(x);
  // The game retitles itself and sets an icon again once branded; the dialog it shows after them
  // tells that the X server has both.
  auto game = standin("window 1000 700 5 5;icons;sleep 1500;title Ruffle again;icons;dialog");
  auto ws = windowsOf(x, game, 1);
  ASSERT_EQ(ws.size(), 1u);
  Window w = ws[0];
  // Centred, the 1000 x 700 window lies at ((1920 - 1000) / 2, (1080 - 700) / 2) = (460, 190), far
  // from the 5, 5 it asks for.
  auto helper = std::async(std::launch::async, [&] { lnx::brandGame(game.pid()); });

  // Without a window manager the work area is the whole 1920 x 1080 screen.
  EXPECT_TRUE(waitFor([&] { return origin(x, w) == std::pair{460, 190}; }, 5s));
  auto ours = lnx::netWmIcon();
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(ours[0], 16u);  // the smallest first
  // Must come before the checks below: until the game has retitled itself they would pass on the
  // first branding alone and prove nothing about its being kept.
  ASSERT_TRUE(waitFor([&] { return dialogShown(x, w); })) << "the game did not get to its retitle";
  // Title and icon are separate properties that may be restored at different moments, so one poll
  // waits until all of them are right together.
  EXPECT_TRUE(waitFor([&] {
    return netName(x, w) == "Quellmar" &&
           lnx::textProperty(x.get(), w, XA_WM_NAME, XA_STRING) == "Quellmar" &&
           lnx::cardinals(x.get(), w, x.atom("_NET_WM_ICON"), XA_CARDINAL) == ours;
  }));
  EXPECT_EQ(netName(x, w), "Quellmar");
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(x.get(), w, &name));
  EXPECT_STREQ(name, "Quellmar");
  XFree(name);
  EXPECT_EQ(wmClass(x.get(), w), (std::pair<std::string, std::string>{"quellmar", "Quellmar"}));
  auto icon = lnx::cardinals(x.get(), w, x.atom("_NET_WM_ICON"), XA_CARDINAL);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->size(), ours.size());
  EXPECT_TRUE(*icon == ours);

  kill(game.pid(), SIGKILL);
  ASSERT_TRUE(game.waitFor(5s));
  EXPECT_EQ(helper.wait_for(2s), std::future_status::ready);
}

TEST(X11Branding, UnderAWindowManagerTheFrameIsCentred) {
  // Started before the game so that the game's window gets a frame, and declared first so that it
  // is stopped last.
  openboxSession wm;
  x11Connection x;
  ASSERT_TRUE(x);
  auto game = standin("window 1000 700 5 5");
  auto ws = windowsOf(x, game, 1);
  ASSERT_EQ(ws.size(), 1u);
  Window w = ws[0];
  std::vector<unsigned long> e;
  // The window manager sets the extents, as left, right, top and bottom, once it frames the
  // window. The sums below index all four, so nothing goes on without them.
  ASSERT_TRUE(waitFor([&] {
    e = lnx::cardinals(x.get(), w, x.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 4)
            .value_or(std::vector<unsigned long>{});
    return e.size() == 4;
  }));
  auto helper = std::async(std::launch::async, [&] { lnx::brandGame(game.pid()); });
  int outerW = 1000 + int(e[0] + e[1]), outerH = 700 + int(e[2] + e[3]);
  // The property holds four values for each desktop: x, y, width and height. The first four are
  // the first desktop's.
  auto area = lnx::cardinals(x.get(), x.root(), x.atom("_NET_WORKAREA"), XA_CARDINAL);
  ASSERT_TRUE(area && area->size() >= 4);
  int left = int((*area)[0]) + (int((*area)[2]) - outerW) / 2;
  int top = int((*area)[1]) + (int((*area)[3]) - outerH) / 2;
  // The frame is centred, and the client area lies inside it by the left and top extents. With
  // extents 1, 1, 20, 5 and a work area of 1920 x 1080 the frame is 1002 x 725 at (459, 177), so
  // the client area is at (460, 197).
  std::pair<int, int> want{left + int(e[0]), top + int(e[2])};
  EXPECT_TRUE(waitFor([&] { return origin(x, w) == want; }, 5s))
      << origin(x, w).first << "," << origin(x, w).second;
  kill(game.pid(), SIGKILL);
  ASSERT_TRUE(game.waitFor(5s));
  EXPECT_EQ(helper.wait_for(2s), std::future_status::ready);
}

// Two monitors side by side on the one screen, the left one primary, for the life of the object.
class twoMonitors {
 public:
  explicit twoMonitors(const x11Connection& x) : x_(x) {
    // The left one takes over Xvfb's one output, whose own monitor then goes.
    XRRScreenResources* res = XRRGetScreenResources(x.get(), x.root());
    RROutput output = res && res->noutput > 0 ? res->outputs[0] : 0;
    if (res) XRRFreeScreenResources(res);
    for (int i = 0; i < 2; ++i) {
      // The right monitor is made without an output, as is the left one when the server reports
      // none; the outputs array then has no room and must not be written.
      XRRMonitorInfo* m = XRRAllocateMonitor(x.get(), i == 0 && output ? 1 : 0);
      if (m->noutput) m->outputs[0] = output;
      m->name = names_[i] = x.atom(i == 0 ? "QLM_LEFT" : "QLM_RIGHT");
      m->primary = i == 0;
      m->x = i * 960;
      m->width = 960;
      m->height = 1080;
      // Millimetres at 96 dots per inch: 960 / 96 * 25.4 = 254, and 1080 gives 285.75, rounded to
      // 286.
      m->mwidth = 254;
      m->mheight = 286;
      XRRSetMonitor(x.get(), x.root(), m);
      XRRFreeMonitors(m);
    }
    // Waits until the server has handled the requests, since other connections ask for the
    // monitors next.
    XSync(x.get(), False);
  }
  ~twoMonitors() {
    for (Atom n : names_) XRRDeleteMonitor(x_.get(), x_.root(), n);
    XSync(x_.get(), False);
  }

 private:
  // Only a reference: the connection must outlive this object, whose destructor still uses it.
  const x11Connection& x_;
  Atom names_[2] = {};
};

TEST(X11Branding, CentresOnTheMonitorTheWindowIsOnAndSizesForThePrimary) {
  x11Connection x;
  ASSERT_TRUE(x);
  twoMonitors monitors(x);
  ASSERT_EQ(lnx::monitorRects(x).size(), 2u);
  // Half the screen's width shows that the primary monitor is measured and not the whole 1920.
  launch::workAreaInfo primary = lnx::workArea();
  EXPECT_EQ(primary.width, 960);
  EXPECT_EQ(primary.height, 1080);

  auto game = standin("window 800 600 1000 5");
  auto ws = windowsOf(x, game, 1);
  ASSERT_EQ(ws.size(), 1u);
  auto helper = std::async(std::launch::async, [&] { lnx::brandGame(game.pid()); });
  EXPECT_TRUE(waitFor(
      [&] {
        // The window starts at x = 1000, on the right monitor, which begins at 960. Centred there
        // it is at 960 + (960 - 800) / 2 = 1040 and (1080 - 600) / 2 = 240; centred on the primary
        // it would be at 80.
        return origin(x, ws[0]) == std::pair{960 + 80, 240};
      },
      5s))
      << origin(x, ws[0]).first << "," << origin(x, ws[0]).second;
  kill(game.pid(), SIGKILL);
  ASSERT_TRUE(game.waitFor(5s));
  EXPECT_EQ(helper.wait_for(2s), std::future_status::ready);
}

TEST(X11Branding, NothingToDoWithoutADisplayOrAGame) {
  auto game = standin("sleep 20000");
  {
    scopedEnv noDisplay("DISPLAY", "");
    // The game is still running, so only the missing display can make this return. Declared after
    // `noDisplay`, the future is waited for before DISPLAY is restored.
    auto helper = std::async(std::launch::async, [&] { lnx::brandGame(game.pid()); });
    EXPECT_EQ(helper.wait_for(2s), std::future_status::ready);
  }
  kill(game.pid(), SIGKILL);
  ASSERT_TRUE(game.waitFor(5s));
  // Reaped: no process has that id any more.
  auto helper = std::async(std::launch::async, [&] { lnx::brandGame(game.pid()); });
  EXPECT_EQ(helper.wait_for(2s), std::future_status::ready);
}

}  // namespace
