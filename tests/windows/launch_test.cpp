// Starting the stand-in player for real: its argument list, log, windows and
// exit as the watch sees them.
#include <windows.h>

#include "launch_windows.h"
// after windows.h, which it needs
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "fake_browser.h"
#include "launch_args.h"
#include "launch_program.h"
#include "launch_watch.h"
#include "paths.h"
#include "platform.h"
#include "strconv.h"
#include "test_env.h"
#include "test_session.h"
#include "unique_handle.h"
#include "wait_for.h"
#include "wine_path.h"

using namespace commands;

namespace {

using namespace std::chrono_literals;
using namespace launch;
using namespace win;
using clock_ = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string kExited = "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi ";
const std::string kMovie404 =
    "Không tải được dữ liệu game (Client.swf) từ máy chủ (lỗi HTTP 404). Hãy kiểm tra kết nối "
    "mạng rồi bấm CHƠI NGAY lần nữa; nếu vẫn lỗi, hãy báo cho quản trị viên máy chủ.";

// The message of a user error, so that a mismatch shows readable text.
std::string userMessage(const outcome::of<bool>& r) {
  if (!r.err) return "<no error>";
  return r.err->isUser() ? r.err->text() : "<not a user error> " + r.err->text();
}

std::vector<std::string> argvOf(const std::wstring& cmd) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(cmd.c_str(), &argc);
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.push_back(narrow(argv[i]));
  LocalFree(argv);
  return out;
}

// The visible message box of process `pid`, or none.
HWND messageBoxOf(DWORD pid) {
  struct ctx {
    DWORD pid;
    HWND found;
  } c{pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<ctx*>(lp);
        wchar_t cls[16]{};
        GetClassNameW(w, cls, 16);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == c->pid && std::wstring(cls) == L"#32770" && IsWindowVisible(w)) c->found = w;
        return c->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&c));
  return c.found;
}

// Whether process `pid` holds a copy of the inheritable `event`: the same handle value there would
// name this very event.
bool inheritedBy(HANDLE event, DWORD pid) {
  kernelHandle other(OpenProcess(PROCESS_DUP_HANDLE, FALSE, pid));
  if (!other) throw std::runtime_error("cannot open process " + std::to_string(pid));
  HANDLE copy = nullptr;
  if (!DuplicateHandle(other.get(), event, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return false;
  SetEvent(copy);
  CloseHandle(copy);
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

TEST(CommandLine, EachArgumentComesBackUnchanged) {
  const std::vector<std::string> args = {
      "plain",
      "",
      "two words",
      "tab\there",
      "new\nline",
      "say \"hi\"",
      "\"",
      "\"\"",
      "back\\slash",
      "trailing\\",
      "trailing space\\",
      "trailing\\\\",
      "quote after \\\"slashes\\\\\"",
      "\\\\server\\share\\",
      "Nguyễn Văn A",
      "ký tự 漢字 😀",
      " ",
      "a\\\\\\\"b",
      "%PATH% ^& | < >",
  };
  std::optional<std::wstring> cmd = commandLine(L"C:\\Program Files\\Quellmar\\ruffle.exe", args);
  ASSERT_TRUE(cmd);
  std::vector<std::string> want = {"C:\\Program Files\\Quellmar\\ruffle.exe"};
  want.insert(want.end(), args.begin(), args.end());
  EXPECT_EQ(argvOf(*cmd), want) << narrow(*cmd);
  // Arguments needing no quotes are left as they are.
  EXPECT_EQ(quoteArgument(L"--width"), L"--width");
  EXPECT_EQ(quoteArgument(L"a\\b"), L"a\\b");
  EXPECT_EQ(quoteArgument(L""), L"\"\"");
  EXPECT_EQ(quoteArgument(L"a b\\"), L"\"a b\\\\\"");
}

TEST(CommandLine, NulAnywhereIsRefused) {
  using namespace std::string_literals;
  const std::string rows[] = {"\0"s, "to\0ken"s, "end\0"s, "\0start"s, "quoted \0 \""s};
  for (const std::string& bad : rows) {
    EXPECT_FALSE(commandLine(L"ruffle.exe", {"first", bad, "last"})) << testing::PrintToString(bad);
    EXPECT_FALSE(commandLine(L"ruffle.exe", {bad}));
  }
  EXPECT_FALSE(commandLine(L"ruffle\0.exe"s, {"first"}));
  EXPECT_TRUE(commandLine(L"ruffle.exe", {}));
}

TEST(GameExecutable, LookedForBesideTheLauncher) {
  // The product looks in the launcher's own folder: the folder of windows_tests.exe here, which
  // holds no ruffle.exe.
  const std::string own = paths::parent(paths::style::windows, platform::executablePath());
  ASSERT_TRUE(fs::exists(widen(own)));
  auto beside = windowsLaunchOps().playerProgram();
  ASSERT_TRUE(beside.err);
  EXPECT_EQ(*beside.err, outcome::error::user("Không tìm thấy ruffle.exe trong thư mục " + own +
                                              ".\nHãy giải nén đầy đủ tệp Quellmar-Windows.zip "
                                              "(không chạy trực tiếp trong tệp zip) và kiểm tra "
                                              "phần mềm diệt virus không xoá ruffle.exe."));
}

TEST(WorkArea, MatchesTheSystemAndGivesAPlausibleSize) {
  launch::workAreaInfo a = workArea();
  RECT r{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_GE(a.scale, 1.0);
  EXPECT_DOUBLE_EQ(a.width * a.scale, r.right - r.left);
  EXPECT_DOUBLE_EQ(a.height * a.scale, r.bottom - r.top);
  launch::gameWindowSize s = gameWindowFor(a);
  EXPECT_GE(s.width, 640);
  EXPECT_GE(s.height, 400);
}

// One folder with the stand-in as ruffle.exe, its record files and the log.
class PlayerLaunch : public ::testing::Test {
 protected:
  tempDir dir;
  scopedEnv argsFile{"QLM_STANDIN_ARGS", (dir.path() / "args.json").string()};
  scopedEnv lifeLimit{"QLM_STANDIN_MAX_MS", "30000"};
  launch::ops ops = windowsLaunchOps();
  std::vector<DWORD> playerPids;
  // Runs where the product starts the branding helper, this executable in helper mode, which
  // here would be the test program.
  helperStart onStart;

  PlayerLaunch() {
    // Wine starts its desktop process for the first program that uses windows and hands it that
    // program's standard handles: were it a player, the desktop would keep the player's log in
    // this folder open, and the folder could not be removed.
    GetDesktopWindow();
    CopyFileW(winePath(QLM_STANDIN_PLAYER_PATH).c_str(), (dir.path() / "ruffle.exe").c_str(),
              FALSE);
    ops.playerProgram = [this] {
      return launch::playerBeside((dir.path() / "Quellmar.exe").string(), "ruffle.exe", "");
    };
    ops.logPath = [this] { return logPath(); };
    ops.startPlayer = [this](const std::string& exe, const std::vector<std::string>& args,
                             const std::string& log, const std::string&) {
      return startPlayerWith(exe, args, log, [this](HANDLE process, DWORD pid, HANDLE playerLog) {
        playerPids.push_back(pid);
        if (onStart) onStart(process, pid, playerLog);
      });
    };
  }
  ~PlayerLaunch() override {
    // Players still running (deadline cases) go with the test.
    for (DWORD pid : playerPids) {
      kernelHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
      if (p) {
        TerminateProcess(p.get(), 0);
        WaitForSingleObject(p.get(), 5000);
      }
    }
  }

  std::string logPath() const { return (dir.path() / "logs" / "ruffle.log").string(); }

  outcome::of<bool> run(const std::string& script, watchTiming timing = {200ms, 8000ms},
                        const session::login& s = testSession("127.0.0.1", "user", "token"),
                        bool fullscreen = false) {
    scopedEnv env("QLM_STANDIN_SCRIPT", script);
    return launch::launchGame(ops, s, fullscreen, "high", timing);
  }

  // The log once it holds what is expected, or what it holds after five
  // seconds.
  std::string logOnceItIs(const std::string& want) {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      got = fs::exists(logPath()) ? readAll(logPath()) : "";
      if (got == want) break;
      std::this_thread::sleep_for(50ms);
    }
    return got;
  }

  nlohmann::json recorded() {
    for (int i = 0; i < 100 && !fs::exists(dir.path() / "args.json"); ++i)
      std::this_thread::sleep_for(50ms);
    return nlohmann::json::parse(readAll(dir.path() / "args.json"));
  }
};

TEST_F(PlayerLaunch, ArgumentListRoundTripsForHostileNamesAndTokens) {
  struct row {
    std::string username, token;
    bool fullscreen;
  } rows[] = {
      {"a \"quoted\" name\\", "t\\\"k\\\\", false},
      {"", "sp ace/sl\\ash\\", true},
      {"Nguyễn Văn Ánh\t\\\\", "%41\"'();*?&=ế", false},
  };
  for (const row& r : rows) {
    fs::remove(dir.path() / "args.json");
    session::login s = testSession("127.0.0.1", r.username, r.token);
    auto res = run("exit 0", {200ms, 8000ms}, s, r.fullscreen);
    ASSERT_TRUE(res.err);
    nlohmann::json got = recorded();
    auto want = ruffleArgs(s, r.fullscreen, "high", gameWindowFor(workArea()));
    EXPECT_EQ(got["args"].get<std::vector<std::string>>(), want) << r.username;
    // The player runs in its own folder.
    EXPECT_EQ(fs::path(widen(got["cwd"].get<std::string>())), dir.path());
  }
}

TEST_F(PlayerLaunch, WindowSeenOnlyOnceItShowsWithAnArea) {
  struct row {
    const char* script;
    bool seen;
    std::chrono::milliseconds notBefore;
  } rows[] = {
      {"window", true, 200ms},
      {"hidden; sleep 1500; show", true, 1500ms},
      // The player's helper window alone, and a hidden game window, are
      // nothing on screen.
      {"hidden; sleep 20000", false, 2500ms},
      // The player's own order: hidden, retitled, sized, shown once the movie has loaded.
      {"ruffle; open; sleep 1000; loaded", true, 1000ms},
      {"ruffle; open; sleep 20000", false, 2500ms},
  };
  for (const row& r : rows) {
    auto start = clock_::now();
    // A window is waited for long, as a slow start of the player must not make it "not seen"; the
    // run ends as soon as it is seen.
    auto res = run(r.script, {200ms, r.seen ? 8000ms : 2500ms});
    auto took = clock_::now() - start;
    ASSERT_FALSE(res.err) << r.script << ": " << res.err->text();
    EXPECT_EQ(*res.value, r.seen) << r.script;
    EXPECT_GE(took, r.notBefore) << r.script;
  }
}

// The one case at the product's own deadline, to show nothing answers "shown" earlier.
TEST_F(PlayerLaunch, GameWindowNeverShownIsNotShownAtTheDefaultDeadline) {
  scopedEnv longerLife("QLM_STANDIN_MAX_MS", "60000");
  const watchTiming product;
  auto start = clock_::now();
  auto res = run("sleep 60000", product);
  auto took = clock_::now() - start;
  ASSERT_FALSE(res.err) << res.err->text();
  EXPECT_FALSE(*res.value);
  EXPECT_GE(took, product.deadline);
  EXPECT_LT(took, product.deadline + 5s);
}

TEST_F(PlayerLaunch, EarlyExitCarriesTheCodeAndTheLastLogLines) {
  struct row {
    const char* script;
    std::string want;
  } rows[] = {
      {"exit 0", kExited + "0)."},
      {"crash", kExited + "3221225477)."},
      // Only the player's helper window was up.
      {"sleep 400; crash", kExited + "3221225477)."},
      {"lines 10; exit 7", kExited + "7).\nline 8\nline 9\nline 10"},
      {"out to stdout; err to stderr; crash", kExited + "3221225477).\nto stdout\nto stderr"},
      {"sleep 700; out late; exit 0x80000001", kExited + "2147483649).\nlate"},
  };
  for (const row& r : rows) {
    auto res = run(r.script);
    EXPECT_EQ(userMessage(res), r.want) << r.script;
  }
}

// Its crash box is no game window: the watch waits on, and reports the abort that follows the
// box's dismissal with what the player wrote.
TEST_F(PlayerLaunch, CrashBoxIsNotTheGameAndTheAbortAfterItIsReported) {
  std::atomic<DWORD> pid{0};
  onStart = [&](HANDLE, DWORD started, HANDLE) { pid = started; };
  std::atomic<bool> dismissed{false};
  std::thread user([&] {
    HWND box = nullptr;
    waitFor([&] { return pid && (box = messageBoxOf(pid)) != nullptr; });
    std::this_thread::sleep_for(1500ms);
    dismissed = true;
    PostMessageW(box, WM_COMMAND, IDNO, 0);
  });
  // A panic that is not about drawing: nothing is tried again.
  auto res = run("ruffle; open; panic Window should be created: OsError");
  user.join();
  EXPECT_TRUE(dismissed);
  const std::string got = userMessage(res);
  const std::string head = kExited + "3221226505).\nthread 'main' (";
  EXPECT_EQ(got.substr(0, head.size()), head) << got;
  EXPECT_NE(got.find(") panicked at desktop\\src\\app.rs:502:14:\nWindow should be created: "
                     "OsError\nnote: run with `RUST_BACKTRACE=1` environment variable to display "
                     "a backtrace"),
            std::string::npos)
      << got;
  EXPECT_EQ(playerPids.size(), 1u);
}

// A player that cannot create its renderer is ended at once, its crash box with it, and started
// again with the next backend; the one that drew is remembered. When none can draw, one message.
TEST_F(PlayerLaunch, APlayerThatCannotDrawIsStartedAgainWithTheNextBackend) {
  std::string memory = (dir.path() / "local" / "graphics.txt").string();
  ops.graphicsMemoryPath = [&] { return memory; };
  auto res = run("ruffle; open; nodraw default; loaded");
  ASSERT_FALSE(res.err) << res.err->text();
  EXPECT_TRUE(*res.value);
  ASSERT_EQ(playerPids.size(), 2u);
  kernelHandle first(OpenProcess(SYNCHRONIZE, FALSE, playerPids[0]));
  EXPECT_TRUE(!first || WaitForSingleObject(first.get(), 5000) == WAIT_OBJECT_0);
  EXPECT_EQ(messageBoxOf(playerPids[0]), nullptr);
  auto args = recorded()["args"];
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args[args.size() - 3], "--graphics");
  EXPECT_EQ(args[args.size() - 2], "dx12");
  EXPECT_EQ(readAll(memory), "dx12\n");

  playerPids.clear();
  res = run("ruffle; open; nodraw default,dx12,vulkan,gl; loaded");
  ASSERT_TRUE(res.err);
  EXPECT_NE(res.err->text().find("(đã thử: dx12, mặc định, vulkan, gl)"), std::string::npos)
      << res.err->text();
  EXPECT_EQ(playerPids.size(), 4u);
  for (DWORD pid : playerPids) {
    kernelHandle p(OpenProcess(SYNCHRONIZE, FALSE, pid));
    EXPECT_TRUE(!p || WaitForSingleObject(p.get(), 5000) == WAIT_OBJECT_0) << pid;
  }
  EXPECT_EQ(readAll(memory), "dx12\n");  // nothing drew: nothing new to remember
}

// A movie that cannot be fetched: the player says so in its log and would stay unseen; the
// launch ends it and says why, from a log without escape codes.
TEST_F(PlayerLaunch, MovieThatNeverLoadsEndsThePlayerWithTheReason) {
  scopedEnv colour("NO_COLOR", "");
  auto start = clock_::now();
  auto res = run("ruffle; open; unloaded");
  EXPECT_LT(clock_::now() - start, 5s);
  EXPECT_EQ(userMessage(res), kMovie404);
  ASSERT_EQ(playerPids.size(), 1u);
  kernelHandle player(OpenProcess(SYNCHRONIZE, FALSE, playerPids[0]));
  EXPECT_TRUE(!player || WaitForSingleObject(player.get(), 5000) == WAIT_OBJECT_0);
  const std::string log = readAll(logPath());
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_NE(log.find("Z ERROR ruffle_desktop::player: Async error: HTTP Status is not OK: Got 404 "
                     "Not Found status: 404 redirected: false length: 0\n"),
            std::string::npos)
      << log;
}

// A started player that notes when a game window of it was first reported on screen.
class noticedPlayer : public launch::playerProcess {
 public:
  explicit noticedPlayer(std::shared_ptr<launch::playerProcess> p) : p_(std::move(p)) {}
  uint32_t pid() const override { return p_->pid(); }
  std::optional<uint32_t> waitExit() override { return p_->waitExit(); }
  bool windowShown() override {
    bool shown = p_->windowShown();
    if (shown) shownOnce = true;
    return shown;
  }
  bool writesLog() const override { return p_->writesLog(); }
  void terminate() override { p_->terminate(); }

  std::atomic<bool> shownOnce{false};

 private:
  std::shared_ptr<launch::playerProcess> p_;
};

// Play again while an earlier player is still unseen: a player that never showed a window is
// ended, a slow one that did show is left running.
TEST_F(PlayerLaunch, PlayAgainEndsTheEarlierUnseenPlayerOnly) {
  std::vector<std::shared_ptr<noticedPlayer>> noticed;
  ops.startPlayer = [&noticed, start = ops.startPlayer](
                        const std::string& exe, const std::vector<std::string>& args,
                        const std::string& log,
                        const std::string& helper) -> outcome::of<std::shared_ptr<playerProcess>> {
    auto started = start(exe, args, log, helper);
    if (started.err) return started;
    noticed.push_back(std::make_shared<noticedPlayer>(*started.value));
    return std::shared_ptr<playerProcess>(noticed.back());
  };
  startedPlayers earlier;
  const watchTiming shortWatch{200ms, 1000ms, 200ms};
  auto launch = [&](const std::string& script, const watchTiming& timing) {
    scopedEnv env("QLM_STANDIN_SCRIPT", script);
    return launchGame(ops, earlier, testSession("127.0.0.1", "user", "token"), false, "high",
                      timing);
  };
  // Still downloading at the deadline, then shown: not cut short.
  auto slow = launch("ruffle; open; sleep 2000; loaded", shortWatch);
  ASSERT_FALSE(slow.err) << slow.err->text();
  EXPECT_FALSE(*slow.value);
  ASSERT_EQ(playerPids.size(), 1u);
  kernelHandle slowPlayer(OpenProcess(SYNCHRONIZE, FALSE, playerPids[0]));
  ASSERT_TRUE(slowPlayer);
  // Its follower marks it seen on the same thread right after the call that found its window
  // returns: a moment after that call is enough.
  ASSERT_TRUE(waitFor([&] { return noticed[0]->shownOnce.load(); }, 20s));
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(WaitForSingleObject(slowPlayer.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Never loads and never says why.
  auto unseen = launch("ruffle; open", shortWatch);
  ASSERT_FALSE(unseen.err) << unseen.err->text();
  EXPECT_FALSE(*unseen.value);
  ASSERT_EQ(playerPids.size(), 2u);
  kernelHandle unseenPlayer(OpenProcess(SYNCHRONIZE, FALSE, playerPids[1]));
  ASSERT_TRUE(unseenPlayer);
  ASSERT_EQ(WaitForSingleObject(unseenPlayer.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // Long enough for a slow start of the player to still be seen.
  auto again = launch("ruffle; open; loaded", {200ms, 8000ms, 200ms});
  ASSERT_FALSE(again.err) << again.err->text();
  EXPECT_TRUE(*again.value);
  EXPECT_EQ(WaitForSingleObject(unseenPlayer.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(slowPlayer.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_EQ(playerPids.size(), 3u);
}

TEST_F(PlayerLaunch, PlayerFolderNamedRuffleExeStartsNothing) {
  fs::remove(dir.path() / "ruffle.exe");
  fs::create_directory(dir.path() / "ruffle.exe");
  auto res = run("exit 0");
  EXPECT_EQ(userMessage(res).rfind("Không tìm thấy ruffle.exe trong thư mục " + dir.str(), 0), 0u);
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(fs::exists(dir.path() / "args.json"));
  EXPECT_TRUE(playerPids.empty());
}

TEST_F(PlayerLaunch, ArgumentWithANulStartsNothing) {
  // The system would read the command line only up to the zero and drop every later argument.
  auto res =
      run("exit 0", {200ms, 8000ms}, testSession("127.0.0.1", "user", std::string("to\0ken", 6)));
  EXPECT_EQ(userMessage(res).rfind("Không mở được Ruffle: ", 0), 0u) << userMessage(res);
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(fs::exists(dir.path() / "args.json"));
  EXPECT_TRUE(playerPids.empty());
}

TEST_F(PlayerLaunch, PlayerStartsWithoutALogThatCannotBeOpened) {
  // The log's folder cannot be made: a file stands where it should be.
  writeAll(dir.path() / "logs", "not a folder");
  auto res = run("out lost; exit 4");
  EXPECT_EQ(userMessage(res), kExited + "4).");
  EXPECT_TRUE(recorded()["args"].is_array());
}

TEST_F(PlayerLaunch, LogHeldByAnotherProgramIsNeitherWrittenNorQuoted) {
  fs::create_directories(dir.path() / "logs");
  writeAll(logPath(), "earlier run\n");
  // Open for reading with no one else allowed to write: the launcher cannot empty the log, yet
  // could still read the earlier lines.
  kernelHandle held(CreateFileW(widen(logPath()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  auto res = run("out lost; exit 4");
  EXPECT_EQ(userMessage(res), kExited + "4).");
  held.reset();
  EXPECT_EQ(readAll(logPath()), "earlier run\n");
}

TEST_F(PlayerLaunch, EachStartEmptiesTheLogEvenWhileAnEarlierPlayerWrites) {
  fs::create_directories(dir.path() / "logs");
  writeAll(logPath(), "old 1\nold 2\nold 3\n");
  // The first player keeps the log open and stays without a window past the
  // deadline.
  auto first = run("out first; sleep 20000", {200ms, 1000ms});
  ASSERT_FALSE(first.err);
  EXPECT_FALSE(*first.value);
  EXPECT_EQ(logOnceItIs("first\n"), "first\n");
  auto second = run("out second; exit 0");
  EXPECT_EQ(userMessage(second), kExited + "0).\nsecond");
}

TEST_F(PlayerLaunch, HelperStartedForThePlayerBeforeTheWatch) {
  const std::wstring standin = winePath(QLM_STANDIN_PLAYER_PATH);
  const fs::path helperArgs = dir.path() / "helper.json";
  bool playerWasRunning = false;
  onStart = [&](HANDLE process, DWORD pid, HANDLE) {
    kernelHandle p(OpenProcess(SYNCHRONIZE, FALSE, pid));
    playerWasRunning = p && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT;
    // The stand-in takes the helper's place and records what it was given.
    scopedEnv args("QLM_STANDIN_ARGS", helperArgs.string());
    scopedEnv script("QLM_STANDIN_SCRIPT", "exit 0");
    startHelperProgram(standin, process, pid);
  };
  auto res = run("window");
  ASSERT_FALSE(res.err);
  EXPECT_TRUE(*res.value);
  ASSERT_EQ(playerPids.size(), 1u);
  EXPECT_TRUE(playerWasRunning);
  for (int i = 0; i < 100 && !fs::exists(helperArgs); ++i) std::this_thread::sleep_for(50ms);
  auto got = nlohmann::json::parse(readAll(helperArgs));
  EXPECT_EQ(got["args"].get<std::vector<std::string>>(),
            (std::vector<std::string>{"--game-window", std::to_string(playerPids[0])}));
}

// The launcher follows a player that has not shown its game only while it runs; once it is gone
// (closed by the player, or on play) the helper ends a player whose log reports a failure, after
// the time a running launcher takes to do so itself.
TEST_F(PlayerLaunch, HelperEndsAPlayerWhoseLogReportsAFailureWhenNoLauncherFollowsIt) {
  struct row {
    const char* name;
    const char* script;
    bool ended;
  } rows[] = {
      {"movie not found", "ruffle;open;unloaded", true},
      {"failure logged after the game showed", "ruffle;open;loaded;sleep 300;unloaded", false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    scopedEnv script("QLM_STANDIN_SCRIPT", c.script);
    auto begun = clock_::now();
    // Started as the launcher starts it, and then followed by nobody but its helper.
    auto started = startPlayer((dir.path() / "ruffle.exe").string(), {}, logPath(),
                               narrow(winePath(QLM_EXE_PATH)));
    ASSERT_FALSE(started.err) << started.err->text();
    std::shared_ptr<launch::playerProcess> player = std::move(*started.value);
    playerPids.push_back(player->pid());
    auto exit = std::async(std::launch::async, [player] { return player->waitExit(); });
    if (!c.ended) {
      EXPECT_EQ(exit.wait_for(7s), std::future_status::timeout) << readAll(logPath());
      player->terminate();
      exit.wait();
      continue;
    }
    ASSERT_EQ(exit.wait_for(20s), std::future_status::ready)
        << "still running: " << readAll(logPath());
    EXPECT_EQ(exit.get(), std::optional<uint32_t>(1));
    EXPECT_GE(clock_::now() - begun, 4500ms) << "no time left to a launcher";
  }
}

// The helper opens the player by id, maybe only after the player has ended and the launcher has
// let go of it: until then the id must not pass to another program.
TEST_F(PlayerLaunch, HelperKeepsAnEndedPlayersIdFromReuse) {
  scopedEnv script("QLM_STANDIN_SCRIPT", "exit 7");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  kernelHandle event(CreateEventW(&inherit, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const fs::path helperArgs = dir.path() / "helper.json";
  auto started = startPlayerWith(
      (dir.path() / "ruffle.exe").string(), {}, logPath(), [&](HANDLE process, DWORD pid, HANDLE) {
        // The stand-in in the helper's place, running for a while.
        scopedEnv args("QLM_STANDIN_ARGS", helperArgs.string());
        scopedEnv helperScript("QLM_STANDIN_SCRIPT", "sleep 3000; exit 0");
        startHelperProgram(winePath(QLM_STANDIN_PLAYER_PATH), process, pid);
      });
  auto helperStarted = clock_::now();
  ASSERT_FALSE(started.err) << started.err->text();
  std::shared_ptr<launch::playerProcess> player = std::move(*started.value);
  const DWORD pid = player->pid();
  ASSERT_EQ(player->waitExit(), 7u);
  player.reset();
  // What the helper holds is that one handle, none of the launcher's others.
  for (int i = 0; i < 100 && !fs::exists(helperArgs); ++i) std::this_thread::sleep_for(50ms);
  auto helperPid = nlohmann::json::parse(readAll(helperArgs))["pid"].get<DWORD>();
  EXPECT_FALSE(inheritedBy(event.get(), helperPid));

  auto exitCodeById = [pid]() -> std::optional<DWORD> {
    kernelHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    DWORD code = 0;
    if (!p || !GetExitCodeProcess(p.get(), &code)) return std::nullopt;
    return code;
  };
  // While the helper runs, the id still names the ended player.
  for (auto until = helperStarted + 2000ms; clock_::now() < until;) {
    ASSERT_EQ(exitCodeById(), 7u);
    std::this_thread::sleep_for(100ms);
  }
  // Once the helper has ended, nothing holds the id any more.
  for (auto end = clock_::now() + 10s; exitCodeById() == 7u && clock_::now() < end;)
    std::this_thread::sleep_for(100ms);
  EXPECT_NE(exitCodeById(), 7u);
}

TEST_F(PlayerLaunch, NoOtherInheritableHandleReachesThePlayer) {
  // An inheritable event of the launcher: if the player had it, the same value
  // there would name this very event.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  kernelHandle event(CreateEventW(&inherit, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  bool leaked = false;
  onStart = [&](HANDLE, DWORD pid, HANDLE) { leaked = inheritedBy(event.get(), pid); };
  auto res = run("out written; sleep 3000", {200ms, 1000ms});
  ASSERT_FALSE(res.err);
  EXPECT_FALSE(leaked);
  // The log handle, the one the player is given, does reach it.
  EXPECT_EQ(logOnceItIs("written\n"), "written\n");
}

TEST_F(PlayerLaunch, ClosingPlayEndsTheLoop1200msLaterWhileThePlayerRuns) {
  scopedEnv appData("APPDATA", dir.str());
  scopedEnv script("QLM_STANDIN_SCRIPT", "window; sleep 20000");
  fakePage w;
  launcher l;
  l.sys.page = &w.host;
  l.sys.launch = ops;
  auto s = std::make_shared<session::login>(testSession("127.0.0.1", "user", "token"));
  s->at = std::chrono::steady_clock::now();
  l.sess.set(s);

  commands::reply r = runCommand(l, "play", R"({"closeOnPlay":true})");
  auto answered = clock_::now();
  ASSERT_FALSE(r.err()) << r.err()->text();
  EXPECT_EQ(r.members(), (commands::result{{"ok", true}, {"shown", true}, {"closing", true}}));
  while (!w.browser.quitted() && clock_::now() - answered < 5s) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(w.browser.quitted());
  EXPECT_GE(clock_::now() - answered, 1100ms);
  EXPECT_LT(clock_::now() - answered, 2500ms);

  ASSERT_EQ(playerPids.size(), 1u);
  kernelHandle player(OpenProcess(SYNCHRONIZE, FALSE, playerPids[0]));
  ASSERT_TRUE(player);
  EXPECT_EQ(WaitForSingleObject(player.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
