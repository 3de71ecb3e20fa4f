// The whole path through the real Quellmar.exe under Wine: the stand-in WebView2 runtime plays the
// page's calls, the development game server answers on loopback, and the stand-in player is the
// ruffle.exe beside the launcher. The launcher's own helper brands the player's window.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "start_process.h"
#include "strconv.h"
#include "test_env.h"
#include "unique_handle.h"
#include "wait_for.h"
#include "wine_path.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;
using namespace win;

namespace {

fs::path linuxPath(const std::string& p) {
  return winePath(p);
}

std::wstring windowText(HWND h) {
  wchar_t buf[256] = L"";
  GetWindowTextW(h, buf, 256);
  return buf;
}

// The port of the game server the fixture started.
int serverPort() {
  std::ifstream in(linuxPath(QLM_E2E_SERVER_DIR "/port"));
  int port = 0;
  in >> port;
  return port;
}

// A loopback port that nothing listens on: taken from the system, then given back.
int closedPort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  WSACleanup();
  return ntohs(a.sin_port);
}

// Processes whose parent is `parent` and whose program file is `name`.
std::vector<DWORD> childrenNamed(DWORD parent, const std::wstring& name) {
  std::vector<DWORD> out;
  kernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
    if (e.th32ParentProcessID == parent && _wcsicmp(e.szExeFile, name.c_str()) == 0)
      out.push_back(e.th32ProcessID);
  return out;
}

// The stand-in player's game window in process `pid`.
HWND gameWindowOf(DWORD pid) {
  struct ctx {
    DWORD pid;
    HWND found;
  } c{pid, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<ctx*>(lp);
        wchar_t cls[64] = L"";
        GetClassNameW(h, cls, 64);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == c->pid && std::wstring(cls) == L"Window Class") c->found = h;
        return c->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&c));
  return c.found;
}

// One page call as the page's script posts it.
std::string call(int n, const std::string& method, const json& params) {
  return "message own " + json::array({"qlmCall", n, method, params.dump()}).dump() + "\n" +
         "await window.__qlm(" + std::to_string(n) + ",\n";
}

// A copy of the launcher with Microsoft's loader and the stand-in player beside it, its own
// settings folders, and processes it started ended with the test.
struct installation {
  tempDir dir;
  fs::path appData = dir.path() / "roaming";
  fs::path settings = appData / "Quellmar" / "config.json";
  fs::path playerArgs = dir.path() / "player-args.json";
  kernelHandle process;
  DWORD pid = 0;

  installation() {
    fs::copy_file(linuxPath(QLM_EXE_PATH), dir.path() / "Quellmar.exe");
    fs::copy_file(linuxPath(QLM_WEBVIEW2_LOADER_PATH), dir.path() / "WebView2Loader.dll");
    fs::copy_file(linuxPath(QLM_STANDIN_PLAYER_PATH), dir.path() / "ruffle.exe");
    fs::create_directories(appData);
    fs::create_directories(dir.path() / "local");
  }
  ~installation() {
    std::vector<DWORD> left;
    if (pid) {
      left = childrenNamed(pid, L"ruffle.exe");
      for (DWORD c : childrenNamed(pid, L"Quellmar.exe")) left.push_back(c);
      left.push_back(pid);
    }
    for (DWORD p : left) {
      kernelHandle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p));
      if (h && WaitForSingleObject(h.get(), 0) != WAIT_OBJECT_0) {
        TerminateProcess(h.get(), 99);
        WaitForSingleObject(h.get(), 5000);
      }
    }
  }

  void start(const std::string& pageScript) {
    writeAll(dir.path() / "standin-script.txt", pageScript);
    scopedEnv a("APPDATA", narrow(appData.wstring()));
    scopedEnv l("LOCALAPPDATA", narrow((dir.path() / "local").wstring()));
    // Reach the player through the launcher, which passes its environment on.
    // The player's own order: made hidden, retitled and sized, shown once its movie has loaded.
    scopedEnv s("QLM_STANDIN_SCRIPT", "ruffle; open; sleep 500; loaded");
    scopedEnv r("QLM_STANDIN_ARGS", narrow(playerArgs.wstring()));
    scopedEnv m("QLM_STANDIN_MAX_MS", "60000");
    auto started = startProcess(L"\"" + (dir.path() / "Quellmar.exe").wstring() + L"\"",
                                dir.path().wstring().c_str());
    process = std::move(started.process);
    pid = started.pid;
  }

  // The reply to call n, once the launcher has handed it to the page; null when none came.
  json reply(int n, std::chrono::milliseconds limit = 30s) {
    std::string prefix = "eval window.__qlm(" + std::to_string(n) + ",";
    json got;
    waitFor(
        [&] {
          std::ifstream in(dir.path() / "standin-log.txt", std::ios::binary);
          for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0 && l.back() == ')') {
              got = json::parse(l.substr(prefix.size(), l.size() - prefix.size() - 1));
              return true;
            }
          return false;
        },
        limit);
    return got;
  }
};

const std::string kPassword = "mật khẩu 1";

}  // namespace

TEST(EndToEnd, FromTheServerFileThroughLoginToTheGameAndTheLaunchersEnd) {
  const int port = serverPort();
  ASSERT_GT(port, 0) << "the game server fixture did not run";
  const std::string server = "127.0.0.1:" + std::to_string(port);
  const std::string down = "127.0.0.1:" + std::to_string(closedPort());
  const std::string noConnection =
      "Không kết nối được máy chủ " + down + ". Kiểm tra địa chỉ máy chủ và kết nối mạng.";
  const std::string relogin = "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.";
  const json goodLogin = {{"server", "http://" + server + "/news"},
                          {"username", "  đức "},
                          {"password", kPassword},
                          {"remember", true}};
  json wrongLogin = goodLogin;
  wrongLogin["password"] = "mật khẩu 2";
  json downLogin = goodLogin;
  downLogin["server"] = down;
  const json prefs = {
      {"fullscreen", false}, {"quality", "medium"}, {"display", "stretch"}, {"closeOnPlay", true}};

  installation inst;
  writeAll(inst.dir.path() / "server.txt", "# the test server\n" + server + "\n");
  inst.start("complete\n" + call(1, "init", json::object()) +
             call(2, "status", {{"server", server}}) + call(3, "login", goodLogin) +
             call(4, "logout", json::object()) + call(5, "play", prefs) +
             call(6, "login", goodLogin) + call(7, "login", wrongLogin) +
             call(8, "status", {{"server", down}}) + call(9, "login", downLogin) +
             call(10, "play", prefs));

  json r = inst.reply(1);
  EXPECT_EQ(r["serverSource"], "file") << r;
  EXPECT_EQ(r["server"], server);
  EXPECT_EQ(r["closeOnPlay"], true);

  EXPECT_EQ(
      inst.reply(2),
      (json{{"server", server}, {"online", 7}, {"state", "online"}, {"name", "Máy chủ thử"}}));
  // The account as the server spells it; the address as typed comes back canonical.
  r = inst.reply(3);
  EXPECT_EQ(r["username"], "Đức") << r;
  EXPECT_EQ(r["server"], server);
  EXPECT_EQ(inst.reply(4), json::object());
  EXPECT_EQ(inst.reply(5), (json{{"relogin", true}, {"error", relogin}}));
  EXPECT_EQ(inst.reply(6)["username"], "Đức");
  EXPECT_EQ(inst.reply(7), (json{{"error", "Sai tài khoản hoặc mật khẩu."}}));
  EXPECT_EQ(inst.reply(8), (json{{"error", noConnection}}));
  EXPECT_EQ(inst.reply(9), (json{{"error", noConnection}}));

  // The failed logins kept the session of call 6: the play starts the game and closes.
  r = inst.reply(10, 60s);
  auto replied = std::chrono::steady_clock::now();
  ASSERT_EQ(r, (json{{"ok", true}, {"shown", true}, {"closing", true}}))
      << readAll(inst.dir.path() / "standin-log.txt");
  // Still there well into the 1.2 s, gone soon after.
  EXPECT_EQ(WaitForSingleObject(inst.process.get(), 800), (DWORD)WAIT_TIMEOUT);
  ASSERT_EQ(WaitForSingleObject(inst.process.get(), 5000), (DWORD)WAIT_OBJECT_0);
  auto closedAfter = std::chrono::steady_clock::now() - replied;
  EXPECT_LT(closedAfter, 4s);
  DWORD code = 99;
  GetExitCodeProcess(inst.process.get(), &code);
  EXPECT_EQ(code, 0u);

  // The game and the helper outlive the launcher; the helper brands the game's window.
  auto players = childrenNamed(inst.pid, L"ruffle.exe");
  auto helpers = childrenNamed(inst.pid, L"Quellmar.exe");
  ASSERT_EQ(players.size(), 1u);
  ASSERT_EQ(helpers.size(), 1u);
  kernelHandle player(OpenProcess(SYNCHRONIZE, FALSE, players[0]));
  kernelHandle helper(OpenProcess(SYNCHRONIZE, FALSE, helpers[0]));
  ASSERT_TRUE(player && helper);
  EXPECT_EQ(WaitForSingleObject(player.get(), 0), (DWORD)WAIT_TIMEOUT);
  HWND game = nullptr;
  EXPECT_TRUE(waitFor([&] {
    game = gameWindowOf(players[0]);
    return game && windowText(game) == L"Quellmar";
  })) << (game ? narrow(windowText(game)) : "no game window");
  EXPECT_EQ(WaitForSingleObject(helper.get(), 0), (DWORD)WAIT_TIMEOUT);

  // The game ends; its helper follows.
  PostMessageW(game, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(player.get(), 10000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(helper.get(), 15000), (DWORD)WAIT_OBJECT_0);

  // The settings hold what the player chose; the password is nowhere.
  EXPECT_EQ(readAll(inst.settings),
            "{\n"
            "  \"server\": \"" +
                server +
                "\",\n"
                "  \"remember\": true,\n"
                "  \"username\": \"Đức\",\n"
                "  \"fullscreen\": false,\n"
                "  \"quality\": \"medium\",\n"
                "  \"display\": \"stretch\",\n"
                "  \"closeOnPlay\": true\n"
                "}");
  for (auto& f : fs::recursive_directory_iterator(inst.appData)) {
    if (f.is_regular_file()) {
      EXPECT_EQ(readAll(f.path()).find("mật khẩu"), std::string::npos) << f.path();
    }
  }
  std::string args = readAll(inst.playerArgs);
  EXPECT_NE(args.find("Đức"), std::string::npos) << args;
  EXPECT_EQ(args.find("mật khẩu"), std::string::npos) << args;
}
