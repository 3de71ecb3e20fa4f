// Starting the stand-in player for real: its argument list, session, descriptors, environment,
// log and exit as the watch sees them, and the helper it brings along.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>

#include "launch_linux.h"
#include "launch_watch.h"
#include "platform.h"
#include "test_env.h"
#include "test_session.h"
#include "wait_for.h"
#include "x11_windows.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lnx::startPlayer;

// The stand-in as `ruffle` in a folder of its own, recording its start into args.json.
struct playerFolder {
  tempDir dir;
  fs::path exe = dir.path() / "ruffle";
  fs::path record = dir.path() / "args.json";
  scopedEnv args{"QLM_STANDIN_ARGS", record.string()};
  scopedEnv limit{"QLM_STANDIN_MAX_MS", "30000"};
  // Started through opsFor: stopped at the end, so that no watch outlives the X server.
  std::vector<std::shared_ptr<launch::playerProcess>> players;

  playerFolder() { fs::copy_file(QLM_STANDIN_PLAYER_PATH, exe); }
  ~playerFolder() {
    for (auto& p : players) {
      kill(static_cast<pid_t>(p->pid()), SIGKILL);
      // The launch's waiting task lets go of it once it has reaped it.
      waitFor([&] { return p.use_count() == 1; }, 5s);
    }
  }

  nlohmann::json started() {
    EXPECT_TRUE(waitFor([&] { return fs::exists(record); }));
    return nlohmann::json::parse(readAll(record));
  }
};

// The stand-in game server the launch tests name.
const session::login localSession = testSession("127.0.0.1", "Test", "tok");

std::string userMessage(const outcome::of<bool>& r) {
  if (!r.err) return "<no error>";
  return r.err->isUser() ? r.err->text() : "<not a user error> " + r.err->text();
}

TEST(LinuxLaunch, PlayerStartsInASessionOfItsOwnWithOnlyItsLogAndWithoutWayland) {
  playerFolder p;
  scopedEnv script("QLM_STANDIN_SCRIPT", "out to the log;err also to the log;exit 0");
  // winit picks Wayland for either one; an empty NO_COLOR leaves the log coloured.
  scopedEnv wayland("WAYLAND_DISPLAY", "wayland-9");
  scopedEnv waylandSocket("WAYLAND_SOCKET", "5");
  scopedEnv color("NO_COLOR", "");
  scopedEnv kept("QLM_TEST_KEPT", "yes");
  // Open without close-on-exec: a careless start would hand it down.
  int leak = open("/dev/null", O_RDONLY);
  ASSERT_GE(leak, 3);
  fs::path log = p.dir.path() / "config" / "Quellmar" / "ruffle.log";
  std::vector<std::string> args = {"--quality",
                                   "high",
                                   "two words",
                                   "\"quoted\" \\",
                                   "",
                                   "-Pusername=Đức",
                                   "http://127.0.0.1:8080/a b/Client.swf"};

  auto started = startPlayer(p.exe.string(), args, log.string(), "");
  close(leak);
  ASSERT_FALSE(started.err) << started.err->text();
  auto player = *started.value;
  EXPECT_TRUE(player->writesLog());
  EXPECT_EQ(player->waitExit(), 0u);

  nlohmann::json j = p.started();
  EXPECT_EQ(j["pid"], player->pid());
  EXPECT_EQ(j["sid"], player->pid());  // a session leader: it outlives the launcher's
  EXPECT_EQ(j["program"], p.exe.string());
  EXPECT_EQ(j["args"], args);
  EXPECT_EQ(j["cwd"], p.dir.str());
  EXPECT_EQ(j["fds"], nlohmann::json({0, 1, 2}));
  EXPECT_EQ(j["stdin"], "/dev/null");
  EXPECT_EQ(j["stdout"], log.string());
  EXPECT_EQ(j["stderr"], log.string());
  auto names = j["envNames"].get<std::vector<std::string>>();
  EXPECT_EQ(std::count(names.begin(), names.end(), "WAYLAND_DISPLAY"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "WAYLAND_SOCKET"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "NO_COLOR"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "QLM_TEST_KEPT"), 1);
  EXPECT_EQ(readAll(log), "to the log\nalso to the log\n");
  // It may hold the movie's address and with it the login token.
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto env = lnx::childEnvironment(environ);
  EXPECT_EQ(std::count(env.begin(), env.end(), "NO_COLOR=1"), 1);
  EXPECT_EQ(std::count(env.begin(), env.end(), "NO_COLOR="), 0);
}

TEST(LinuxLaunch, EachStartEmptiesTheLogAndKeepsItToTheUser) {
  playerFolder p;
  scopedEnv script("QLM_STANDIN_SCRIPT", "out new;exit 0");
  fs::path log = p.dir.path() / "ruffle.log";
  writeAll(log, "an older game's lines, longer than the new ones\n");
  fs::permissions(log, fs::perms(0644));
  auto started = startPlayer(p.exe.string(), {}, log.string(), "");
  ASSERT_FALSE(started.err);
  (*started.value)->waitExit();
  EXPECT_EQ(readAll(log), "new\n");
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms(0600));
}

TEST(LinuxLaunch, ExitCodeComesBackThroughThePidfd) {
  struct {
    const char* script;
    uint32_t code;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"crash", 128 + SIGSEGV}};
  for (auto& c : cases) {
    playerFolder p;
    scopedEnv script("QLM_STANDIN_SCRIPT", c.script);
    auto started = startPlayer(p.exe.string(), {}, (p.dir.path() / "ruffle.log").string(), "");
    ASSERT_FALSE(started.err) << c.script;
    EXPECT_EQ((*started.value)->waitExit(), c.code) << c.script;
  }
}

TEST(LinuxLaunch, LogThatCannotBeOpenedDiscardsTheOutput) {
  playerFolder p;
  scopedEnv script("QLM_STANDIN_SCRIPT", "out lost;exit 0");
  fs::path log = p.dir.path() / "ruffle.log";
  fs::create_directory(log);  // a folder where the log should be
  auto started = startPlayer(p.exe.string(), {}, log.string(), "");
  ASSERT_FALSE(started.err);
  auto player = *started.value;
  EXPECT_FALSE(player->writesLog());
  EXPECT_EQ(player->waitExit(), 0u);
  EXPECT_EQ(p.started()["stdout"], "/dev/null");
}

TEST(LinuxLaunch, PlayerThatIsMissingOrCannotRun) {
  // The product looks beside its own executable: the test program's folder here, which holds no
  // ruffle.
  const std::string own = fs::path(platform::executablePath()).parent_path().string();
  auto none = lnx::linuxLaunchOps().playerProgram();
  ASSERT_TRUE(none.err);
  EXPECT_TRUE(none.err->isUser());
  EXPECT_EQ(none.err->text(),
            "Không tìm thấy ruffle trong thư mục " + own +
                ".\nHãy giải nén đầy đủ gói Quellmar cho Linux và kiểm tra ruffle có quyền chạy.");

  tempDir dir;
  writeAll(dir.path() / "ruffle", "not a program");
  auto started =
      startPlayer((dir.path() / "ruffle").string(), {}, (dir.path() / "ruffle.log").string(), "");
  ASSERT_TRUE(started.err);
  EXPECT_EQ(started.err->text(), "Permission denied (13)");
}

// The product's launch with the stand-in as the player, `helper` as the branding helper (none
// when empty) and a short deadline.
launch::ops opsFor(playerFolder& p, std::string helper = "") {
  launch::ops ops = lnx::linuxLaunchOps();
  std::string exe = p.exe.string(), log = (p.dir.path() / "ruffle.log").string();
  ops.playerProgram = [exe] { return outcome::of<std::string>::ok(exe); };
  ops.logPath = [log] { return log; };
  ops.startPlayer = [&p, helper](const std::string& exe, const std::vector<std::string>& args,
                                 const std::string& log, const std::string&) {
    auto r = startPlayer(exe, args, log, helper);
    if (r.value) p.players.push_back(*r.value);
    return r;
  };
  return ops;
}

TEST(LinuxLaunch, WatchSeesTheWindowTheEarlyExitOrNothing) {
  struct {
    const char* script;
    bool seen;
    std::string message;
  } cases[] = {
      {"sleep 300;window", true, "<no error>"},
      {"nopid;window", true, "<no error>"},  // found through the X-Resource extension
      {"hidden;sleep 5000", false, "<no error>"},
      {"lines 10;exit 3", false,
       "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 3).\nline 8\nline 9\nline 10"},
      {"crash", false, "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi 139)."},
  };
  for (auto& c : cases) {
    playerFolder p;
    scopedEnv script("QLM_STANDIN_SCRIPT", c.script);
    auto r = launch::launchGame(opsFor(p), localSession, false, "high", {200ms, 2000ms});
    EXPECT_EQ(userMessage(r), c.message) << c.script;
    EXPECT_EQ(r.value.value_or(false), c.seen) << c.script;
  }
}

bool running(pid_t pid) {
  return fs::exists("/proc/" + std::to_string(pid));
}

TEST(LinuxLaunch, AMovieThatNeverLoadsEndsTheLaunchWithTheReasonAndThePlayer) {
  playerFolder p;
  scopedEnv script("QLM_STANDIN_SCRIPT", "unloaded");
  auto r = launch::launchGame(opsFor(p), localSession, false, "high", {200ms, 10000ms});
  EXPECT_EQ(userMessage(r),
            "Không tải được dữ liệu game (Client.swf) từ máy chủ (lỗi HTTP 404). Hãy kiểm tra kết "
            "nối mạng rồi bấm CHƠI NGAY lần nữa; nếu vẫn lỗi, hãy báo cho quản trị viên máy chủ.");
  ASSERT_EQ(p.players.size(), 1u);
  auto pid = static_cast<pid_t>(p.players[0]->pid());
  EXPECT_TRUE(waitFor([&] { return !running(pid); }, 5s));
  // Written without colour: the launcher asked for none.
  EXPECT_EQ(readAll(p.dir.path() / "ruffle.log").find('\x1b'), std::string::npos);
}

TEST(LinuxLaunch, PlayAgainEndsTheEarlierPlayerThatNeverShowedAWindow) {
  playerFolder p;
  launch::startedPlayers earlier;
  scopedEnv script("QLM_STANDIN_SCRIPT", "hidden");
  auto first =
      launch::launchGame(opsFor(p), earlier, localSession, false, "high", {100ms, 500ms, 200ms});
  EXPECT_EQ(first.value, std::optional<bool>(false)) << userMessage(first);
  ASSERT_EQ(p.players.size(), 1u);
  auto unseen = static_cast<pid_t>(p.players[0]->pid());
  EXPECT_TRUE(running(unseen));

  scopedEnv shown("QLM_STANDIN_SCRIPT", "window 640 480");
  auto again =
      launch::launchGame(opsFor(p), earlier, localSession, false, "high", {100ms, 5000ms, 200ms});
  EXPECT_EQ(again.value, std::optional<bool>(true)) << userMessage(again);
  EXPECT_TRUE(waitFor([&] { return !running(unseen); }, 5s));
  ASSERT_EQ(p.players.size(), 2u);
  EXPECT_TRUE(running(static_cast<pid_t>(p.players[1]->pid())));
}

// The process running "quellmar --game-window <pid>", or 0.
pid_t helperOf(uint32_t player) {
  std::string want = std::string("--game-window") + '\0' + std::to_string(player) + '\0';
  for (auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    try {
      std::string cmd = readAll(e.path() / "cmdline");
      if (cmd.size() >= want.size() &&
          cmd.compare(cmd.size() - want.size(), want.size(), want) == 0)
        return static_cast<pid_t>(std::stoi(name));
    } catch (const std::exception&) {
    }
  }
  return 0;
}

TEST(LinuxLaunch, HelperBrandsThePlayersWindowAndEndsWithIt) {
  playerFolder p;
  scopedEnv script("QLM_STANDIN_SCRIPT", "window 800 600 5 5");
  launch::ops ops = opsFor(p, QLM_EXE_PATH);
  auto r = launch::launchGame(ops, localSession, false, "high");
  ASSERT_EQ(r.value, std::optional<bool>(true)) << userMessage(r);
  auto player = p.players.at(0);

  lnx::x11Connection x;
  ASSERT_TRUE(x);
  EXPECT_TRUE(waitFor([&] {
    auto ws = lnx::gameWindows(x, static_cast<pid_t>(player->pid()));
    return ws.size() == 1 && lnx::textProperty(x.get(), ws[0], x.atom("_NET_WM_NAME"),
                                               x.atom("UTF8_STRING")) == "Quellmar";
  }));
  pid_t helper = helperOf(player->pid());
  ASSERT_GT(helper, 0);
  // It holds the player itself, not just its id.
  std::string held = readAll("/proc/" + std::to_string(helper) + "/fdinfo/3");
  EXPECT_NE(held.find("Pid:\t" + std::to_string(player->pid()) + "\n"), std::string::npos) << held;
  kill(static_cast<pid_t>(player->pid()), SIGTERM);
  // Reaped by the launcher once it ends, so its entry goes.
  EXPECT_TRUE(waitFor([&] { return !fs::exists("/proc/" + std::to_string(helper)); }, 5s));
}

}  // namespace

namespace {

// Alive and not a zombie: a process whose parent is gone waits as a zombie until some reaper
// takes it, and a test machine's first process may never do so; one its parent reaped is gone.
bool alive(pid_t pid) {
  std::string stat;
  try {
    stat = readAll("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return false;
  }
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace

// A player that cannot create its renderer is ended at once, its crash dialog (a process of its
// group) with it, and started again with the next backend; the one that drew is remembered.
TEST(LinuxLaunch, APlayerThatCannotDrawIsStartedAgainAndItsDialogGoesWithIt) {
  playerFolder p;
  std::string memory = (p.dir.path() / "config" / "graphics.txt").string();
  launch::ops ops = opsFor(p);
  ops.graphicsMemoryPath = [memory] { return memory; };
  scopedEnv script("QLM_STANDIN_SCRIPT", "nodraw default;window 640 480");
  auto r = launch::launchGame(ops, localSession, false, "high", {100ms, 10000ms});
  EXPECT_EQ(userMessage(r), "<no error>");
  EXPECT_EQ(r.value, std::optional<bool>(true));
  ASSERT_EQ(p.players.size(), 2u);
  auto args = p.started()["args"];
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args[args.size() - 3], "--graphics");
  EXPECT_EQ(args[args.size() - 2], "vulkan");
  pid_t dialog = std::stoi(readAll(p.record.string() + ".dialog"));
  EXPECT_TRUE(waitFor([&] { return !alive(dialog); }, 5s));
  EXPECT_EQ(readAll(memory), "vulkan\n");
}

// The launcher follows a player that has not shown its game only while it runs; once it is gone
// (closed by the player, or on play) the helper ends a player whose log reports a failure, after
// the time a running launcher takes to do so itself.
TEST(LinuxLaunch, HelperEndsAPlayerWhoseLogReportsAFailureWhenNoLauncherFollowsIt) {
  struct row {
    const char* name;
    const char* script;
    bool ended;
  };
  const row rows[] = {
      {"movie not found", "unloaded", true},
      {"renderer not created, its dialog open", "panic", true},
      {"failure logged after the game showed", "window 640 480;sleep 500;unloaded", false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    playerFolder p;
    scopedEnv script("QLM_STANDIN_SCRIPT", c.script);
    fs::path log = p.dir.path() / "ruffle.log";
    auto begun = std::chrono::steady_clock::now();
    // Started as the launcher starts it, and then followed by nobody but its helper.
    auto started = startPlayer(p.exe.string(), {}, log.string(), QLM_EXE_PATH);
    ASSERT_FALSE(started.err) << started.err->text();
    auto player = *started.value;
    auto exit = std::async(std::launch::async, [player] { return player->waitExit(); });
    if (!c.ended) {
      EXPECT_EQ(exit.wait_for(7s), std::future_status::timeout) << readAll(log);
      kill(static_cast<pid_t>(player->pid()), SIGKILL);
      exit.wait();
      continue;
    }
    ASSERT_EQ(exit.wait_for(20s), std::future_status::ready) << "still running: " << readAll(log);
    EXPECT_EQ(exit.get(), std::optional<uint32_t>(128 + SIGKILL));
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 4500ms) << "no time left to a launcher";
    if (std::string(c.script) == "panic") {
      pid_t dialog = std::stoi(readAll(p.record.string() + ".dialog"));
      EXPECT_TRUE(waitFor([&] { return !alive(dialog); }, 5s)) << "the crash dialog stayed";
    }
  }
}
