// soak_windows.exe: Quellmar.exe under Wine for minutes or hours, its page played by the stand-in
// WebView2 runtime from a long random script, against the development game server in chaos mode,
// with the stand-in player in chaos mode as its ruffle.exe.
//
//   soak_windows.exe --launcher EXE --loader DLL --player EXE --recorder DLL --out DIR
//                    --server HOST:PORT [--minutes M] [--seed S] [--sample-ms N]
//
// The recorder is the stand-in runtime's DLL: while the soak runs it is the system's handler of
// web addresses, so the page's links note their address in DIR/standin-opened.txt instead of
// starting a browser.
//
// Each life of the launcher gets a script of its own: every command of the page with valid, odd
// and hostile parameters, calls left in flight while new ones come, pauses, the browser's keys,
// navigations and new windows, messages from elsewhere or malformed, and up to three page crashes
// (the page's process exits, hangs, or the browser process exits); it ends with the close button.
// Meanwhile a person closes games and crash boxes now and then. A sampler notes every few seconds
// the launcher's handles, USER and GDI objects, threads, memory as Windows reports it, child
// processes, players and helpers alive and those with nothing on screen, and how long its window
// takes to answer a sent message. At the end of each life: no player left running with nothing
// on screen; at the end of the run: the launcher's own exits clean, the settings never torn, the
// password in no file.
//
// DIR gets samples.csv, events.log, checks.txt and player-fates.txt, as the Linux driver's.
#include <windows.h>
// after windows.h, which they need
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// ---- small things ----

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// A Linux path as a program under Wine reaches it, through the Z: drive.
fs::path hostPath(const std::string& p) {
  std::wstring w = widen(p);
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  return !w.empty() && w[0] == L'\\' ? fs::path(L"Z:" + w) : fs::path(w);
}

std::int64_t unixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class chance {
 public:
  explicit chance(std::uint64_t seed) : r_(seed) {}
  std::uint64_t next() {
    std::uint64_t x = (r_ += 0x9e3779b97f4a7c15ULL);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
  long between(long lo, long hi) {
    return hi <= lo ? lo : lo + long(next() % std::uint64_t(hi - lo + 1));
  }
  bool odds(double p) { return double(next() >> 11) / 9007199254740992.0 < p; }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[size_t(between(0, long(v.size()) - 1))];
  }

 private:
  std::uint64_t r_;
};

struct handle {
  HANDLE h = nullptr;
  handle() = default;
  explicit handle(HANDLE x) : h(x == INVALID_HANDLE_VALUE ? nullptr : x) {}
  handle(handle&& o) noexcept : h(o.h) { o.h = nullptr; }
  handle& operator=(handle&& o) noexcept {
    std::swap(h, o.h);
    return *this;
  }
  ~handle() {
    if (h) CloseHandle(h);
  }
};

// ---- records ----

std::mutex recordMu;
std::ofstream eventsFile, checksFile;
bool checksFailed = false;

void event(const std::string& kind, const std::string& text = "") {
  std::lock_guard lock(recordMu);
  eventsFile << unixMs() << " " << kind << (text.empty() ? "" : " " + text) << "\n";
  eventsFile.flush();
}

void check(bool ok, const std::string& text) {
  std::lock_guard lock(recordMu);
  checksFile << (ok ? "PASS " : "FAIL ") << text << "\n";
  checksFile.flush();
  if (!ok) checksFailed = true;
  std::fprintf(stderr, "soak: %s %s\n", ok ? "PASS" : "FAIL", text.c_str());
}

// ---- processes and windows ----

struct procEntry {
  DWORD pid, ppid, threads;
  std::wstring name;
};

fs::path appFolder;  // only the programs run from here are the soak's

std::wstring imagePath(DWORD pid) {
  handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  wchar_t path[MAX_PATH * 2] = L"";
  DWORD n = MAX_PATH * 2;
  if (!h.h || !QueryFullProcessImageNameW(h.h, 0, path, &n)) return {};
  return std::wstring(path, n);
}

// The soak's processes: those whose program lies in its own folder (other tests may run theirs
// under the same Wine server).
std::vector<procEntry> processes() {
  std::vector<procEntry> out;
  handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  const std::wstring folder = appFolder.wstring() + L"\\";
  for (BOOL ok = Process32FirstW(snap.h, &e); ok; ok = Process32NextW(snap.h, &e)) {
    std::wstring image = imagePath(e.th32ProcessID);
    if (image.size() > folder.size() &&
        _wcsnicmp(image.c_str(), folder.c_str(), folder.size()) == 0)
      out.push_back({e.th32ProcessID, e.th32ParentProcessID, e.cntThreads, e.szExeFile});
  }
  return out;
}

// Threads of a process, from the system's list of all threads.
long threadsOf(DWORD pid) {
  handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  long n = 0;
  for (BOOL ok = Thread32First(snap.h, &t); ok; ok = Thread32Next(snap.h, &t))
    n += t.th32OwnerProcessID == pid;
  return n;
}

// Handles of a process. Wine answers GetProcessHandleCount with 0 whatever the process holds;
// the system's list of every handle (SystemHandleInformation) it does fill in.
long handlesOf(HANDLE process, DWORD pid) {
  DWORD count = 0;
  if (GetProcessHandleCount(process, &count) && count > 0) return long(count);
  struct entry {
    ULONG pid;
    UCHAR type, flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
  };
  using query = LONG(WINAPI*)(int, PVOID, ULONG, PULONG);
  static auto q = reinterpret_cast<query>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll"), "NtQuerySystemInformation")));
  if (!q) return -1;
  std::vector<char> buf(1 << 20);
  ULONG len = 0;
  LONG st;
  while ((st = q(16, buf.data(), ULONG(buf.size()), &len)) == LONG(0xC0000004) &&
         buf.size() < (64u << 20))
    buf.resize(buf.size() * 2);
  if (st != 0) return -1;
  ULONG n = *reinterpret_cast<ULONG*>(buf.data());
  auto* e = reinterpret_cast<entry*>(buf.data() + sizeof(void*));
  long mine = 0;
  for (ULONG i = 0; i < n; ++i) mine += e[i].pid == pid;
  return mine;
}

// The windows of a process, top-level and child: the USER objects Wine can count, as its
// GetGuiResources answers 0.
long windowsOf(DWORD pid) {
  struct ctx {
    DWORD pid;
    long n;
  } c{pid, 0};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<ctx*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner != c->pid) return TRUE;
        ++c->n;
        EnumChildWindows(
            h, [](HWND, LPARAM lp2) -> BOOL { return ++reinterpret_cast<ctx*>(lp2)->n, TRUE; }, lp);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&c));
  return c.n;
}

bool named(const procEntry& p, const wchar_t* name) {
  return _wcsicmp(p.name.c_str(), name) == 0;
}

struct topWindow {
  HWND h;
  DWORD pid;
  std::wstring cls;
  bool visible;
};

std::vector<topWindow> topWindows() {
  std::vector<topWindow> out;
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t cls[64] = L"";
        GetClassNameW(h, cls, 64);
        reinterpret_cast<std::vector<topWindow>*>(lp)->push_back(
            {h, pid, cls, IsWindowVisible(h) != FALSE});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// A window a player has on screen: its game window or its crash box.
bool onScreen(const topWindow& w) {
  return w.visible && (w.cls == L"Window Class" || w.cls == L"#32770");
}

// ---- the page's script ----

const std::string kAccount = "soak";
const std::string kPassword = "mật-khẩu-soak-7";

class scriptWriter {
 public:
  scriptWriter(chance& luck, std::string server) : luck_(luck), server_(std::move(server)) {}

  // The events of one life of about `ms`; a calm one has the page close the launcher only at its
  // end.
  std::string life(long ms, bool calm) {
    calm_ = calm;
    lines_.clear();
    n_ = 0;
    crashes_ = 0;
    planned_ = 0;
    lines_.push_back("complete");
    impatient_ = false;
    while (planned_ < ms && !impatient_) step();
    pause(luck_.between(500, 3000));
    lines_.push_back("close");
    std::string out;
    for (auto& l : lines_) out += l + "\n";
    return out;
  }

 private:
  void pause(long ms) {
    lines_.push_back("sleep " + std::to_string(ms));
    planned_ += ms;
  }
  void call(const std::string& method, const json& params, bool wait) {
    int n = ++n_;
    lines_.push_back("message own " + json::array({"qlmCall", n, method, params.dump()}).dump());
    if (wait) lines_.push_back("await window.__qlm(" + std::to_string(n) + ",");
    planned_ += 150;
  }

  std::string server() {
    static const std::vector<std::string> odd = {
        "",      "127.0.0.1:1", "không hợp lệ", "http://127.0.0.1:1/../../x", "[::1]:99999",
        "a b c", "127.0.0.1:0", "ftp://x",      std::string(3000, 'q')};
    return luck_.odds(0.8) ? server_ : luck_.pick(odd);
  }
  json prefsParams() {
    static const std::vector<std::string> qualities = {"low", "medium", "high", "best",
                                                       "",    "bogus",  "HIGH"};
    static const std::vector<std::string> displays = {"sharp", "stretch", "", "?"};
    json p = {{"fullscreen", luck_.odds(0.2)},
              {"quality", luck_.pick(qualities)},
              {"display", luck_.pick(displays)},
              {"closeOnPlay", !calm_ && luck_.odds(0.05)}};
    if (luck_.odds(0.1)) p["fullscreen"] = "yes";
    if (luck_.odds(0.05)) p["quality"] = 7;
    return p;
  }
  json loginParams() {
    static const std::vector<std::string> users = {
        "soak", "  SOAK ", "Soak", "", "Đức", "<script>alert(1)</script>", std::string(5000, 'u')};
    json p = {{"server", server()},
              {"username", luck_.odds(0.7) ? kAccount : luck_.pick(users)},
              {"remember", luck_.odds(0.5)}};
    const long kind = luck_.between(0, 9);
    p["password"] = kind < 7    ? kPassword
                    : kind == 7 ? std::string("sai mật khẩu")
                    : kind == 8 ? std::string()
                                : std::string(20000, 'p');
    if (luck_.odds(0.05)) p["remember"] = "true";
    return p;
  }

  // One of the page's calls, its parameters valid most of the time.
  void anyCall(bool wait) {
    const long roll = luck_.between(0, 99);
    if (roll < 8)
      call("init", json::object(), wait);
    else if (roll < 28)
      call("status", {{"server", server()}}, wait);
    else if (roll < 50)
      call("login", loginParams(), wait);
    else if (roll < 70)
      call("play", prefsParams(), wait);
    else if (roll < 78)
      call("prefs", prefsParams(), wait);
    else if (roll < 84)
      call("logout", json::object(), wait);
    else if (roll < 90) {
      static const std::vector<std::string> what = {"account", "password", "home",
                                                    "",        "../../x",  "javascript:alert(1)"};
      call("open", {{"what", luck_.pick(what)}}, wait);
    } else {
      hostileCall();
    }
  }

  // Calls no page of ours makes: the host must answer or drop them and go on.
  void hostileCall() {
    int n = ++n_;
    // "#" stands for the call's number.
    static const std::vector<std::string> shapes = {
        R"(["qlmCall",#,"nope","{}"])",
        R"(["qlmCall",#,"login","not json"])",
        R"(["qlmCall",#,"status","[1,2,3]"])",
        R"(["qlmCall",#,"status",null])",
        R"(["qlmCall",#,"play","{\"quality\":{\"a\":[1,{}]}}"])",
        R"(["qlmCall",-5,"init","{}"])",
        R"(["qlmCall",1e300,"init","{}"])",
        R"(["qlmCall","7","init","{}"])",
        R"(["qlmCall",#])",
        R"(["other",#,"init","{}"])",
        R"({"qlmCall":#})",
        R"("just a string")",
        R"(["qlmCall",#,"INIT","{}"])",
        R"(["qlmCall",#,"init","{}","extra"])"};
    std::string shape = luck_.pick(shapes);
    for (size_t at; (at = shape.find('#')) != std::string::npos;)
      shape.replace(at, 1, std::to_string(n));
    // A call from a page that is not ours.
    std::string source = luck_.odds(0.3) ? "https://evil.example/" : "own";
    lines_.push_back("message " + source + " " + shape);
    if (luck_.odds(0.2)) {
      // A huge one.
      lines_.push_back("message own " +
                       json::array({"qlmCall", ++n_, "status",
                                    json{{"server", std::string(1 << 20, 'h')}}.dump()})
                           .dump());
    }
  }

  void step() {
    const long roll = luck_.between(0, 99);
    if (roll < 30) {
      anyCall(luck_.odds(0.7));
    } else if (roll < 38) {
      // A whole play as the page makes it: status, login, play, each once the last has answered.
      call("status", {{"server", server_}}, true);
      json login = {{"server", server_},
                    {"username", kAccount},
                    {"password", kPassword},
                    {"remember", luck_.odds(0.5)}};
      call("login", login, true);
      pause(luck_.between(200, 3000));
      json prefs = prefsParams();
      prefs["quality"] = "high";
      prefs["closeOnPlay"] = !calm_ && luck_.odds(0.04);
      // Now and then a player who sees no game coming closes the launcher while it still waits:
      // the life ends there.
      if (!prefs["closeOnPlay"].get<bool>() && !calm_ && luck_.odds(0.1)) {
        call("play", prefs, false);
        pause(luck_.between(1000, 30000));
        impatient_ = true;
        return;
      }
      call("play", prefs, true);
    } else if (roll < 62) {
      pause(luck_.between(200, 8000));
    } else if (roll < 72) {
      // Calls in flight while new ones come.
      for (long i = luck_.between(3, 8); i > 0; --i) anyCall(false);
      if (luck_.odds(0.5)) lines_.push_back("await window.__qlm(" + std::to_string(n_) + ",");
    } else if (roll < 82) {
      static const std::vector<std::string> keys = {
          "ctrl+p",     "ctrl+f",     "f3",    "f5",    "ctrl+r", "ctrl+plus",
          "ctrl+minus", "ctrl+wheel", "pinch", "swipe", "tab",    "a"};
      lines_.push_back("key " + luck_.pick(keys));
    } else if (roll < 90) {
      static const std::vector<std::string> ways = {"navigate", "newwindow", "frame"};
      static const std::vector<std::string> urls = {
          "https://evil.example/", "file:///C:/Windows/win.ini", "javascript:alert(1)",
          "about:blank", "http://127.0.0.1:1/"};
      lines_.push_back(luck_.pick(ways) + " " + luck_.pick(urls));
    } else if (roll < 97) {
      hostileCall();
    } else if (crashes_ < 3) {
      // The page's process ends or hangs, or the browser's does: the page is loaded again, and
      // its calls are numbered from 1 again.
      static const std::vector<std::string> crashes = {"render-exit", "render-unresponsive",
                                                       "browser-exit"};
      ++crashes_;
      const std::string& c = luck_.pick(crashes);
      lines_.push_back(c);
      lines_.push_back("next");
      lines_.push_back("complete");
      n_ = 0;
      planned_ += c == "render-unresponsive" ? 1500 : 500;
    }
  }

  chance& luck_;
  std::string server_;
  std::vector<std::string> lines_;
  int n_ = 0, crashes_ = 0;
  long planned_ = 0;
  bool impatient_ = false, calm_ = false;
};

// While it lives, web addresses open through the stand-in runtime's recorder; what the system
// had before is put back.
class addressRecorder {
 public:
  addressRecorder(const fs::path& dll, const fs::path& dir) {
    fs::copy_file(dll, dir / "recorder.dll", fs::copy_options::overwrite_existing);
    std::wstring cmd = L"C:\\windows\\system32\\rundll32.exe \"" +
                       (dir / "recorder.dll").wstring() + L"\",RecordOpened %1";
    for (const wchar_t* proto : {L"https", L"http"}) {
      std::wstring key = std::wstring(proto) + L"\\shell\\open\\command";
      HKEY k;
      if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &k, nullptr) != ERROR_SUCCESS)
        continue;
      wchar_t old[2048] = L"";
      DWORD size = sizeof old;
      if (RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
          ERROR_SUCCESS)
        saved_.push_back({key, old});
      RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(cmd.c_str()),
                     DWORD((cmd.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(k);
    }
  }
  ~addressRecorder() {
    for (auto& [key, value] : saved_)
      RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                      DWORD((value.size() + 1) * sizeof(wchar_t)));
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

// ---- the run ----

struct options {
  fs::path launcher, loader, player, recorder, out;
  std::string server;
  double minutes = 30;
  std::uint64_t seed = 1;
  int sampleMs = 5000;
};

class soakRun {
 public:
  explicit soakRun(options o) : o_(std::move(o)), luck_(o_.seed), pages_(luck_, o_.server) {}
  int run();

 private:
  void prepare();
  bool startLauncher(long lifeMs, bool calm);
  void person();
  void sampler();
  void settingsWatch();
  void readFates();
  void leftovers();
  void finish();
  HWND launcherWindow(DWORD pid) const;

  options o_;
  chance luck_;
  scriptWriter pages_;
  fs::path app_, roaming_, local_, settings_;

  std::mutex mu_;
  handle launcher_;
  DWORD launcherPid_ = 0;
  int life_ = -1, lives_ = 0, crashes_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> settingsReads_{0}, settingsTorn_{0};
  size_t fatesSeen_ = 0;
  long pings_ = 0, slowPings_ = 0, worstPing_ = 0;                   // the sampler's
  std::map<HWND, std::chrono::steady_clock::time_point> boxesSeen_;  // and when to close each
  std::map<DWORD, std::chrono::steady_clock::time_point> unseenSince_;
  std::set<DWORD> unseenNoted_;
  void noteUnseen(const std::set<DWORD>& now);
};

void soakRun::prepare() {
  // The folder is the caller's (its script keeps the server's records there); ours are made anew.
  app_ = o_.out / "app";
  roaming_ = o_.out / "roaming";
  local_ = o_.out / "local";
  settings_ = roaming_ / "Quellmar" / "config.json";
  for (auto& d : {app_, roaming_, local_}) {
    fs::remove_all(d);
    fs::create_directories(d);
  }
  appFolder = app_;
  fs::copy_file(o_.launcher, app_ / "Quellmar.exe");
  fs::copy_file(o_.loader, app_ / "WebView2Loader.dll");
  fs::copy_file(o_.player, app_ / "ruffle.exe");
  // Binary: the records are read on Linux, line ends and all.
  eventsFile.open(o_.out / "events.log", std::ios::binary);
  checksFile.open(o_.out / "checks.txt", std::ios::binary);
}

bool soakRun::startLauncher(long lifeMs, bool calm) {
  std::string lineBuf;
  const std::string script = pages_.life(lifeMs, calm);
  std::ofstream(app_ / "standin-script.txt", std::ios::binary) << script;
  long calls = 0, crashes = 0;
  for (std::istringstream in(script); std::getline(in, lineBuf);) {
    calls += lineBuf.rfind("message ", 0) == 0;
    crashes +=
        lineBuf == "render-exit" || lineBuf == "render-unresponsive" || lineBuf == "browser-exit";
  }
  event("page-script",
        std::to_string(calls) + " messages, " + std::to_string(crashes) + " crashes");
  std::error_code ec;
  fs::remove(app_ / "standin-log.txt", ec);
  // The launcher passes its environment on to the player.
  auto set = [](const wchar_t* k, const std::wstring& v) { SetEnvironmentVariableW(k, v.c_str()); };
  set(L"APPDATA", roaming_.wstring());
  set(L"LOCALAPPDATA", local_.wstring());
  set(L"QLM_STANDIN_SCRIPT",
      L"chaos " + std::to_wstring(o_.seed) + L" " + (o_.out / "player-fates.txt").wstring());
  set(L"QLM_STANDIN_MAX_MS", L"900000");
  std::wstring cmd = L"\"" + (app_ / "Quellmar.exe").wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      app_.wstring().c_str(), &si, &pi)) {
    check(false, "launcher start: error " + std::to_string(GetLastError()));
    return false;
  }
  CloseHandle(pi.hThread);
  std::lock_guard lock(mu_);
  launcher_ = handle(pi.hProcess);
  launcherPid_ = pi.dwProcessId;
  life_ = ++lives_;
  event("life-start", std::to_string(life_) + " pid " + std::to_string(pi.dwProcessId) + " for " +
                          std::to_string(lifeMs / 1000) + " s");
  return true;
}

HWND soakRun::launcherWindow(DWORD pid) const {
  for (const topWindow& w : topWindows())
    if (w.pid == pid && w.visible && w.cls == L"QuellmarWindow") return w.h;
  return nullptr;
}

// Now and then a person closes a game or a crash box; a box of the launcher's (the page was
// loaded again) they read and close after a few seconds.
void soakRun::person() {
  for (const topWindow& w : topWindows()) {
    if (!w.visible || w.pid != launcherPid_ || w.cls != L"#32770") continue;
    auto seen =
        boxesSeen_.try_emplace(w.h, std::chrono::steady_clock::now() +
                                        std::chrono::milliseconds(luck_.between(500, 6000)));
    if (std::chrono::steady_clock::now() < seen.first->second) continue;
    wchar_t text[512] = L"";
    GetDlgItemTextW(w.h, 0xFFFF, text, 512);
    PostMessageW(w.h, WM_COMMAND, IDOK, 0);
    boxesSeen_.erase(w.h);
    event("close-launcher-box", narrow(text));
  }
  auto ps = processes();
  std::set<DWORD> players;
  for (auto& p : ps)
    if (named(p, L"ruffle.exe")) players.insert(p.pid);
  std::vector<topWindow> games, boxes;
  for (const topWindow& w : topWindows()) {
    if (!w.visible || !players.count(w.pid)) continue;
    if (w.cls == L"Window Class") games.push_back(w);
    if (w.cls == L"#32770") boxes.push_back(w);
  }
  if (!boxes.empty() && luck_.odds(0.3)) {
    // The crash box's "No".
    PostMessageW(luck_.pick(boxes).h, WM_COMMAND, IDNO, 0);
    event("close-dialog");
  } else if (!games.empty() && luck_.odds(0.12)) {
    PostMessageW(luck_.pick(games).h, WM_CLOSE, 0, 0);
    event("close-game");
  }
}

void soakRun::readFates() {
  std::ifstream in(o_.out / "player-fates.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (; fatesSeen_ < lines.size(); ++fatesSeen_) event("player", lines[fatesSeen_]);
}

void soakRun::sampler() {
  std::ofstream out(o_.out / "samples.csv", std::ios::binary);
  out << "unix_ms,life,launcher_ws_kib,launcher_private_kib,handles,user_objects,gdi_objects,"
         "windows,threads,children,players,helpers,unseen_players,ping_ms\n";
  while (!stop_) {
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(o_.sampleMs);
    readFates();
    HANDLE h;
    DWORD pid;
    int life;
    {
      std::lock_guard lock(mu_);
      h = launcher_.h;
      pid = launcherPid_;
      life = life_;
    }
    auto ps = processes();
    auto wins = topWindows();
    long players = 0, helpers = 0, unseen = 0, children = 0;
    std::set<DWORD> unseenNow;
    for (auto& p : ps) {
      if (named(p, L"ruffle.exe")) {
        ++players;
        bool seen = false;
        for (auto& w : wins) seen |= w.pid == p.pid && onScreen(w);
        if (!seen) {
          ++unseen;
          unseenNow.insert(p.pid);
        }
      }
      if (named(p, L"Quellmar.exe") && p.pid != pid) ++helpers;
      if (pid && p.ppid == pid) ++children;
    }
    noteUnseen(unseenNow);
    std::ostringstream row;
    row << unixMs() << "," << life << ",";
    if (h && WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
      PROCESS_MEMORY_COUNTERS_EX mem{};
      mem.cb = sizeof mem;
      GetProcessMemoryInfo(h, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&mem), sizeof mem);
      long ping = -1;
      if (HWND w = launcherWindow(pid)) {
        auto sent = std::chrono::steady_clock::now();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result))
          ping = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - sent)
                          .count());
        else
          event("ping-unanswered", "life " + std::to_string(life));
        ++pings_;
        worstPing_ = std::max(worstPing_, ping < 0 ? 5000L : ping);
        if (ping < 0 || ping > 2000) ++slowPings_;
      }
      // Zero for a process with windows is no count: Wine's GetGuiResources is a stub.
      const long windows = windowsOf(pid);
      const DWORD user = GetGuiResources(h, GR_USEROBJECTS),
                  gdi = GetGuiResources(h, GR_GDIOBJECTS);
      auto counted = [&](DWORD v) {
        return user == 0 && windows > 0 ? std::string() : std::to_string(v);
      };
      row << mem.WorkingSetSize / 1024 << ","
          << (mem.PrivateUsage ? std::to_string(mem.PrivateUsage / 1024) : "") << ","
          << handlesOf(h, pid) << "," << counted(user) << "," << counted(gdi) << "," << windows
          << "," << threadsOf(pid) << "," << children << "," << players << "," << helpers << ","
          << unseen << ",";
      if (launcherWindow(pid)) row << ping;
    } else {
      row << ",,,,,,,," << players << "," << helpers << "," << unseen << ",";
    }
    out << row.str() << "\n";
    out.flush();
    while (!stop_ && std::chrono::steady_clock::now() < next) std::this_thread::sleep_for(50ms);
  }
}

// For a look afterwards: each player that stays with nothing on screen for a minute, once.
void soakRun::noteUnseen(const std::set<DWORD>& now) {
  auto t = std::chrono::steady_clock::now();
  for (auto it = unseenSince_.begin(); it != unseenSince_.end();)
    it = now.count(it->first) ? std::next(it) : unseenSince_.erase(it);
  for (DWORD p : now) {
    auto [it, fresh] = unseenSince_.try_emplace(p, t);
    if (!fresh && t - it->second > 60s && !unseenNoted_.count(p)) {
      unseenNoted_.insert(p);
      event("unseen-for-a-minute", "player " + std::to_string(p));
    }
  }
}

void soakRun::settingsWatch() {
  while (!stop_) {
    std::string text = fileText(settings_);
    if (!text.empty()) {
      ++settingsReads_;
      if (json::parse(text, nullptr, false).is_discarded()) {
        long n = ++settingsTorn_;
        std::ofstream(o_.out / ("torn-settings-" + std::to_string(n) + ".json"), std::ios::binary)
            << text;
        event("settings-torn", std::to_string(text.size()) + " bytes");
      }
    }
    std::this_thread::sleep_for(200ms);
  }
}

// Once the launcher is gone, each player it left either has something on screen or ends: the
// slowest fate shows after 40 s, a failed load is ended a few seconds in.
void soakRun::leftovers() {
  std::set<DWORD> unseen;
  auto until = std::chrono::steady_clock::now() + 75s;
  while (std::chrono::steady_clock::now() < until) {
    unseen.clear();
    auto wins = topWindows();
    for (auto& p : processes()) {
      if (!named(p, L"ruffle.exe")) continue;
      bool seen = false;
      for (auto& w : wins) seen |= w.pid == p.pid && onScreen(w);
      if (!seen) unseen.insert(p.pid);
    }
    if (unseen.empty()) break;
    std::this_thread::sleep_for(500ms);
  }
  std::string which;
  for (DWORD p : unseen) which += " " + std::to_string(p);
  if (!unseen.empty()) {
    check(false,
          "life " + std::to_string(life_) +
              ": players left running with nothing on screen after the launcher closed:" + which);
    for (DWORD p : unseen) {
      handle h(OpenProcess(PROCESS_TERMINATE, FALSE, p));
      if (h.h) TerminateProcess(h.h, 99);
    }
  }
}

void soakRun::finish() {
  check(crashes_ == 0, "launcher crashes or failed exits: " + std::to_string(crashes_) + " in " +
                           std::to_string(lives_) + " lives");
  // The person closes what is left; the helpers go with their games.
  for (auto& w : topWindows()) {
    bool player = false;
    for (auto& p : processes()) player |= p.pid == w.pid && named(p, L"ruffle.exe");
    if (!player || !w.visible) continue;
    PostMessageW(w.h, w.cls == L"#32770" ? WM_COMMAND : WM_CLOSE, w.cls == L"#32770" ? IDNO : 0, 0);
  }
  long left = 0;
  for (int i = 0; i < 150; ++i) {
    left = 0;
    for (auto& p : processes())
      if (named(p, L"ruffle.exe") || named(p, L"Quellmar.exe")) ++left;
    if (left == 0) break;
    std::this_thread::sleep_for(100ms);
  }
  check(left == 0, "players and helpers still running 15 s after their games were closed: " +
                       std::to_string(left));
  for (auto& p : processes())
    if (named(p, L"ruffle.exe") || named(p, L"Quellmar.exe")) {
      handle h(OpenProcess(PROCESS_TERMINATE, FALSE, p.pid));
      if (h.h) TerminateProcess(h.h, 99);
    }

  auto cfg = json::parse(fileText(settings_), nullptr, false);
  check(settingsTorn_ == 0 && cfg.is_object(),
        "settings file: " + std::to_string(settingsReads_.load()) + " reads, " +
            std::to_string(settingsTorn_.load()) +
            " torn, valid at the end: " + (cfg.is_object() ? "yes" : "no"));

  // The password in no file; the stand-in's script, which plays the page and so holds what the
  // page sends, is the test's input, not the launcher's writing.
  long found = 0;
  std::string where;
  for (auto& f : fs::recursive_directory_iterator(o_.out)) {
    if (!f.is_regular_file() || f.path().filename() == "standin-script.txt") continue;
    if (fileText(f.path()).find(kPassword) != std::string::npos) {
      ++found;
      where += " " + narrow(f.path().wstring());
    }
  }
  check(found == 0, "files holding the password: " + std::to_string(found) + where);
}

int soakRun::run() {
  prepare();
  addressRecorder links(o_.recorder, o_.out);
  event("server", "at " + o_.server);
  std::thread sampling([this] { sampler(); });
  std::thread watching([this] { settingsWatch(); });
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(long(o_.minutes * 60000));
  while (std::chrono::steady_clock::now() < deadline) {
    long left = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                         deadline - std::chrono::steady_clock::now())
                         .count());
    // In a run of ten minutes or more the first life takes 60% of it, which the growth verdict
    // needs; later lives are of 4 to 15 minutes, the last one ending with the run.
    const long runMs = long(o_.minutes * 60000);
    const bool calm = lives_ == 0 && o_.minutes >= 10;
    long lifeMs = calm ? runMs * 6 / 10 : std::min(left, luck_.between(4, 15) * 60000);
    if (!startLauncher(lifeMs, calm)) break;
    HANDLE h = launcher_.h;
    // The script ends with the close button; a life stuck on a reply that never comes is closed
    // by hand once well past its plan.
    auto lifeEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifeMs) + 90s;
    bool closedByHand = false;
    while (WaitForSingleObject(h, 500) == WAIT_TIMEOUT) {
      person();
      if (!closedByHand && std::chrono::steady_clock::now() > lifeEnd) {
        closedByHand = true;
        if (HWND w = launcherWindow(launcherPid_)) PostMessageW(w, WM_CLOSE, 0, 0);
        event("close-launcher", "script stalled");
        lifeEnd += 30s;
      } else if (closedByHand && std::chrono::steady_clock::now() > lifeEnd) {
        TerminateProcess(h, 0xDEAD);
        event("killed", "launcher did not close");
      }
    }
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    long replies = 0, logins = 0, games = 0;
    std::istringstream log(fileText(app_ / "standin-log.txt"));
    for (std::string l; std::getline(log, l);) {
      if (l.rfind("eval window.__qlm(", 0) != 0) continue;
      ++replies;
      // A login's answer names the account; init's does too, with where the server came from.
      logins += l.find("\"username\"") != std::string::npos &&
                l.find("\"serverSource\"") == std::string::npos;
      games += l.find("\"shown\":true") != std::string::npos;
    }
    event("page-replies", std::to_string(replies) + " replies, " + std::to_string(logins) +
                              " logged in, " + std::to_string(games) + " games shown");
    {
      std::lock_guard lock(mu_);
      if (code != 0) ++crashes_;
      event(code == 0 ? "life-end" : "crash",
            std::to_string(life_) + " exit " + std::to_string(code));
    }
    leftovers();
    {
      std::lock_guard lock(mu_);
      launcher_ = handle();
      launcherPid_ = 0;
      life_ = -1;
    }
  }
  finish();
  stop_ = true;
  sampling.join();
  watching.join();
  check(slowPings_ == 0, "window pings: " + std::to_string(pings_) + ", worst " +
                             std::to_string(worstPing_) + " ms, " + std::to_string(slowPings_) +
                             " not answered within 2000 ms");
  event("end");
  return checksFailed ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring a = argv[i];
    std::string v = narrow(argv[i + 1]);
    if (a == L"--launcher")
      o.launcher = hostPath(v);
    else if (a == L"--loader")
      o.loader = hostPath(v);
    else if (a == L"--player")
      o.player = hostPath(v);
    else if (a == L"--recorder")
      o.recorder = hostPath(v);
    else if (a == L"--out")
      o.out = hostPath(v);
    else if (a == L"--server")
      o.server = v;
    else if (a == L"--minutes")
      o.minutes = std::atof(v.c_str());
    else if (a == L"--seed")
      o.seed = std::strtoull(v.c_str(), nullptr, 0);
    else if (a == L"--sample-ms")
      o.sampleMs = std::atoi(v.c_str());
    else {
      std::fprintf(stderr, "soak_windows: unknown option %s\n", narrow(a).c_str());
      return 2;
    }
  }
  if (o.launcher.empty() || o.loader.empty() || o.player.empty() || o.recorder.empty() ||
      o.out.empty() || o.server.empty()) {
    std::fprintf(stderr,
                 "usage: soak_windows.exe --launcher EXE --loader DLL --player EXE --recorder DLL "
                 "--out DIR --server HOST:PORT [--minutes M] [--seed S] [--sample-ms N]\n");
    return 2;
  }
  soakRun run(o);
  return run.run();
}
