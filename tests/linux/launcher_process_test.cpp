// The real quellmar: its window as a desktop sees it, its first frames, its settings and server
// file, and helper mode's quick ends.
// First: Xlib's macros None and Bool would break its declarations.
#include <gtest/gtest.h>
// after gtest
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>

#include <filesystem>
#include <iomanip>
#include <sstream>

#include "page.h"
#include "test_env.h"
#include "wait_for.h"
#include "x11_display.h"
#include "x11_windows.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A copy of quellmar in a folder of its own with server.txt beside it, run with its settings in
// a folder of the test's.
struct installed {
  tempDir dir;
  fs::path exe = dir.path() / "app" / "quellmar";
  fs::path config = dir.path() / "config";
  installed() {
    fs::create_directories(exe.parent_path());
    fs::copy_file(QLM_EXE_PATH, exe);
    writeAll(exe.parent_path() / "server.txt", "# the test's server\n127.0.0.1:9999\n");
  }
};

void closeWindow(const lnx::x11Connection& x, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = x.atom("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(x.atom("WM_DELETE_WINDOW"));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.get(), w, False, NoEventMask, &e);
  XFlush(x.get());
}

// The launcher's one window once it shows, or 0.
Window windowOf(const lnx::x11Connection& x, const childProcess& launcher) {
  std::vector<Window> ws;
  if (!waitFor([&] { return !(ws = lnx::gameWindows(x, launcher.pid())).empty(); })) return 0;
  return ws.size() == 1 ? ws[0] : 0;
}

// Closes the launcher as a player does and expects it to end well.
void closeAndExpectExitZero(const lnx::x11Connection& x, Window w, childProcess& launcher) {
  closeWindow(x, w);
  auto status = launcher.waitFor(10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(LauncherProcess, FixedCentredBrandedWindowThatClosesLikeAnyOther) {
  installed app;
  childProcess launcher(app.exe.string(), {}, {{"XDG_CONFIG_HOME", app.config.string()}});
  lnx::x11Connection x;
  ASSERT_TRUE(x);
  Window w = windowOf(x, launcher);
  ASSERT_NE(w, 0u);

  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(x.get(), w, &a));
  EXPECT_EQ(a.width, 940);  // Xvfb's 96 DPI
  EXPECT_EQ(a.height, 600);
  int left = 0, top = 0;
  Window child;
  XTranslateCoordinates(x.get(), w, x.root(), 0, 0, &left, &top, &child);
  EXPECT_EQ(left, (1920 - 940) / 2);
  EXPECT_EQ(top, (1080 - 600) / 2);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x.get(), w, &hints, &supplied));
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, 940);
  EXPECT_EQ(hints.max_width, 940);
  EXPECT_EQ(hints.min_height, 600);
  EXPECT_EQ(hints.max_height, 600);

  EXPECT_EQ(lnx::textProperty(x.get(), w, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING")),
            "Quellmar");
  EXPECT_EQ(wmClass(x.get(), w), (std::pair<std::string, std::string>{"quellmar", "Quellmar"}));
  auto icon = lnx::cardinals(x.get(), w, x.atom("_NET_WM_ICON"), XA_CARDINAL);
  ASSERT_TRUE(icon && icon->size() > 2);
  EXPECT_EQ((*icon)[0], 16u);

  // The server file beside the executable was read and its address saved.
  fs::path settings = app.config / "Quellmar" / "config.json";
  EXPECT_TRUE(waitFor([&] { return fs::exists(settings); }));
  EXPECT_NE(readAll(settings).find("\"server\": \"127.0.0.1:9999\""), std::string::npos);

  closeAndExpectExitZero(x, w, launcher);
}

TEST(LauncherProcess, ServerFileIsTheOneBesideTheRealExecutable) {
  installed app;
  fs::path elsewhere = app.dir.path() / "bin";
  fs::create_directory(elsewhere);
  fs::create_symlink(app.exe, elsewhere / "quellmar");
  writeAll(elsewhere / "server.txt", "127.0.0.1:1111\n");
  childProcess launcher((elsewhere / "quellmar").string(), {},
                        {{"XDG_CONFIG_HOME", app.config.string()}});
  lnx::x11Connection x;
  Window w = windowOf(x, launcher);
  ASSERT_NE(w, 0u);
  fs::path settings = app.config / "Quellmar" / "config.json";
  EXPECT_NE(readAll(settings).find("127.0.0.1:9999"), std::string::npos);
  closeAndExpectExitZero(x, w, launcher);
}

TEST(LauncherProcess, OpensOnXWhateverBackendTheUserAsksGtkFor) {
  installed app;
  // A user's choice for every GTK program on a Wayland desktop, where Xwayland serves X11.
  childProcess launcher(app.exe.string(), {},
                        {{"XDG_CONFIG_HOME", app.config.string()}, {"GDK_BACKEND", "wayland"}});
  lnx::x11Connection x;
  ASSERT_TRUE(x);
  Window w = windowOf(x, launcher);
  ASSERT_NE(w, 0u);
  closeAndExpectExitZero(x, w, launcher);
}

// What one capture of a window showed.
struct frameLook {
  double luminance = 0;  // mean, 0 black to 1 white
  double light = 0;      // share of pixels lighter than 0.6
  double base = 0;       // share of pixels in the page's base colour
  double varied = 0;     // share of pixels unlike the top-left one: 0 for a flat frame
};

std::optional<frameLook> capture(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return std::nullopt;
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  const unsigned long base = (unsigned long)page::kBaseColour.red << 16 |
                             (unsigned long)page::kBaseColour.green << 8 | page::kBaseColour.blue;
  double sum = 0;
  long light = 0, same = 0, unlike = 0;
  unsigned long corner = 0;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      unsigned long p = img->bits_per_pixel == 32
                            ? reinterpret_cast<uint32_t*>(img->data + y * img->bytes_per_line)[x]
                            : XGetPixel(img, x, y);
      p &= 0xffffff;
      if (x == 0 && y == 0) corner = p;
      unlike += p != corner;
      double l =
          (0.299 * double(p >> 16) + 0.587 * double(p >> 8 & 255) + 0.114 * double(p & 255)) / 255;
      sum += l;
      light += l > 0.6;
      same += p == base;
    }
  double n = double(img->width) * img->height;
  XDestroyImage(img);
  return frameLook{sum / n, light / n, same / n, unlike / n};
}

TEST(LauncherProcess, NoLightFrameFromTheWindowsFirstMapUntilThePageShows) {
  installed app;
  lnx::x11Connection x;
  ASSERT_TRUE(x);
  XSelectInput(x.get(), x.root(), SubstructureNotifyMask);
  XSync(x.get(), False);
  childProcess launcher(app.exe.string(), {}, {{"XDG_CONFIG_HOME", app.config.string()}});

  // Captured from the moment the launcher's window is mapped, as fast as the X server gives them.
  Window w = 0;
  auto mapped = [&] {
    while (XPending(x.get())) {
      XEvent e;
      XNextEvent(x.get(), &e);
      // GTK maps small override-redirect windows of its own too.
      if (e.type == MapNotify && !e.xmap.override_redirect &&
          lnx::windowPid(x, e.xmap.window) == launcher.pid())
        w = e.xmap.window;
    }
    if (!w) {
      pollfd p{ConnectionNumber(x.get()), POLLIN, 0};
      poll(&p, 1, 5);
    }
    return w != 0;
  };
  ASSERT_TRUE(waitFor(mapped, 30s)) << "no launcher window";

  // Flat frames until the page's pictures cover the window; a few more frames follow them.
  std::vector<frameLook> frames;
  std::optional<std::chrono::steady_clock::time_point> shown;
  auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end &&
         (!shown || std::chrono::steady_clock::now() < *shown + 300ms)) {
    auto f = capture(x.get(), w);
    if (!f) continue;
    frames.push_back(*f);
    if (!shown && f->varied > 0.5) shown = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10ms);
  }
  std::ostringstream seen;  // each frame's mean luminance, for a failure's message
  seen << std::fixed << std::setprecision(2);
  for (auto& f : frames) seen << f.luminance << " ";
  ASSERT_TRUE(shown) << "the page did not show: " << seen.str();
  // A capture that starts late may find the page already shown.
  EXPECT_TRUE(frames[0].base > 0.9 || frames[0].varied > 0.5)
      << "the first frame is neither the page's base colour nor the page: " << seen.str();
  // GTK's grey is 0.96 and WebKit's white 1; the page shows at 0.16, with 4% light pixels.
  size_t light = 0;
  for (auto& f : frames) light += f.luminance > 0.35 || f.light > 0.15;
  EXPECT_EQ(light, 0u) << "light frames among " << frames.size() << ": " << seen.str();
  closeAndExpectExitZero(x, w, launcher);
}

TEST(LauncherProcess, HelperModeEndsAtOnceWhenThereIsNothingToBrand) {
  childProcess sleeper("/bin/sleep", {"30"});
  struct {
    std::vector<std::string> args;
    bool display;  // the test's X server, or none reachable
  } cases[] = {
      {{"--game-window", "0"}, false},
      {{"--game-window", "abc"}, true},
      {{"--game-window", "99999999999"}, true},
      {{"--game-window", std::to_string(sleeper.pid())}, false},
  };
  for (auto& c : cases) {
    std::map<std::string, std::string> env;
    if (!c.display) env["DISPLAY"] = "";
    childProcess helper(QLM_EXE_PATH, c.args, env);
    auto status = helper.waitFor(3s);
    ASSERT_TRUE(status) << c.args[1];
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.args[1];
  }
}

}  // namespace
