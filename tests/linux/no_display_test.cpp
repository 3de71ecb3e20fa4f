// The real quellmar where it has no X display: its message on a Wayland desktop, shown by a
// headless weston, and on stderr alone where there is no desktop at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <regex>

#include "test_env.h"
#include "wait_for.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kMessage =
    "Không mở được Quellmar vì không có màn hình X11.\nTrên desktop Wayland, hãy bật Xwayland "
    "(hoặc đăng nhập phiên X11) rồi mở lại Quellmar.";

// A headless weston with a runtime folder of its own, serving clients once its socket is there.
// kiosk-shell starts no helper clients of its own, which desktop-shell would.
struct westonServer {
  tempDir runtime;
  std::string socket = "wayland-qlm";
  std::optional<childProcess> proc;
  westonServer() {
    // 0700 as on a desktop: weston warns about a runtime folder others may enter.
    chmod(runtime.str().c_str(), 0700);
    proc.emplace("/usr/bin/weston",
                 std::vector<std::string>{"--backend=headless-backend.so", "--shell=kiosk-shell.so",
                                          "--no-config", "--idle-time=0", "--socket=" + socket,
                                          "--log=" + (runtime.path() / "weston.log").string()},
                 std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.str()}});
  }
  bool ready() {
    return waitFor([&] { return fs::exists(runtime.path() / socket) || proc->waitFor(0ms); }) &&
           !proc->waitFor(0ms);
  }
  std::string log() const { return readAll(runtime.path() / "weston.log"); }
};

// quellmar from the build with the X display taken away and the given variables, its stderr in
// a file of the test's.
struct noXLauncher {
  tempDir dir;
  fs::path err = dir.path() / "stderr";
  childProcess proc;
  explicit noXLauncher(std::map<std::string, std::string> env)
      : proc("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", QLM_EXE_PATH, err.string()}, withNoX(env)) {}
  std::string stderrText() const { return fs::exists(err) ? readAll(err) : std::string(); }

 private:
  std::map<std::string, std::string> withNoX(std::map<std::string, std::string> env) const {
    env["DISPLAY"] = "";
    env["XDG_CONFIG_HOME"] = (dir.path() / "config").string();
    return env;
  }
};

TEST(NoXDisplay, WaylandDesktopShowsTheMessageInAWindowThatStaysUntilClosed) {
  westonServer weston;
  ASSERT_TRUE(weston.ready()) << weston.log();
  // A user's GDK_BACKEND=wayland, as on such a desktop; the launcher still asks for X11 first.
  noXLauncher launcher({{"WAYLAND_DISPLAY", weston.socket},
                        {"XDG_RUNTIME_DIR", weston.runtime.str()},
                        {"GDK_BACKEND", "wayland"},
                        {"WAYLAND_DEBUG", "client"}});

  // The toplevel titled "Quellmar" and the compositor's first configure of that same toplevel:
  // weston has taken the window on. Polled until then or until the launcher ends.
  const std::regex titled(R"(-> xdg_toplevel@(\d+)\.set_title\("Quellmar"\))");
  std::string trace;
  bool shown = false;
  waitFor(
      [&] {
        trace = launcher.stderrText();
        std::smatch title;
        shown = std::regex_search(trace, title, titled) &&
                std::regex_search(
                    trace, std::regex("\\] xdg_toplevel@" + title[1].str() + "\\.configure\\("));
        return shown || launcher.proc.waitFor(0ms);
      },
      30s);
  ASSERT_TRUE(shown) << trace << "\n--- weston:\n" << weston.log();
  EXPECT_NE(trace.find(kMessage), std::string::npos);

  // The dialog keeps the launcher up until the player closes it; the test ends it.
  EXPECT_FALSE(launcher.proc.waitFor(1s)) << launcher.stderrText();
}

TEST(NoXDisplay, EndsWithTheMessageOnStderrWhenNoDesktopIsReachable) {
  tempDir emptyRuntime;
  chmod(emptyRuntime.str().c_str(), 0700);
  struct {
    const char* what;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"neither X nor Wayland", {{"WAYLAND_DISPLAY", ""}, {"WAYLAND_SOCKET", ""}}},
      {"a Wayland display nobody serves",
       {{"WAYLAND_DISPLAY", "wayland-none"}, {"XDG_RUNTIME_DIR", emptyRuntime.str()}}},
  };
  for (auto& c : cases) {
    noXLauncher launcher(c.env);
    auto status = launcher.proc.waitFor(5s);
    ASSERT_TRUE(status) << c.what;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.what;
    EXPECT_NE(launcher.stderrText().find(kMessage), std::string::npos) << c.what;
  }
}

}  // namespace
