// Starts programs N times each and measures, from CreateProcess, the time until the program's
// folder's "standin-log.txt" records a document; then closes its window and waits for its end.
// When the stand-in runtime served the program, its "standin-times.txt" gives the time of each
// step of the start on the same clock (the performance counter, shared by all processes).
//   driver.exe <runs> <label>=<program.exe>...
// Prints for each program its starts, "<label> start ROUND MS", then "<label> runs N min A
// median B max C", then for each step the stand-in
// stamped in every start "<label> step NAME AT SINCE": the medians of its time from process
// start and from the step before, in milliseconds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The steps of a start in their order, as the stand-in names them.
const char* const kSteps[] = {"create", "environment",  "controller",
                              "script", "script-added", "document"};

// The whole file; empty when it cannot be read.
std::string textOf(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool documentSeen(const std::wstring& log) {
  return textOf(log).find("document ") != std::string::npos;
}

BOOL CALLBACK closeOf(HWND h, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (owner == static_cast<DWORD>(pid) && IsWindowVisible(h)) PostMessageW(h, WM_CLOSE, 0, 0);
  return TRUE;
}

// Microseconds on the performance counter, as the stand-in writes them.
long long counterMicroseconds() {
  LARGE_INTEGER now, perSecond;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&perSecond);
  long long f = perSecond.QuadPart, t = now.QuadPart;
  return t / f * 1000000 + t % f * 1000000 / f;
}

// The first time of each step in a times file, in milliseconds after `start`.
std::map<std::string, double> stepsOf(const std::wstring& times, long long start) {
  std::map<std::string, double> at;
  std::ifstream in(times.c_str(), std::ios::binary);
  std::string step;
  long long us = 0;
  while (in >> step >> us)
    if (!at.count(step)) at[step] = (us - start) / 1000.0;
  return at;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One start of a program: the time until the document was seen, and the stand-in's steps; none,
// said on standard error with what the stand-in logged, when no document came within 30 s.
struct start {
  double ms = 0;
  std::map<std::string, double> steps;
};

std::optional<start> startOnce(const std::wstring& exe) {
  std::wstring folder = exe.substr(0, exe.find_last_of(L'\\') + 1);
  std::wstring log = folder + L"standin-log.txt", times = folder + L"standin-times.txt";
  DeleteFileW(log.c_str());
  DeleteFileW(times.c_str());
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  long long startUs = counterMicroseconds();
  auto t0 = std::chrono::steady_clock::now();
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "driver: %ls: cannot start it (error %lu)\n", exe.c_str(), GetLastError());
    return std::nullopt;
  }
  bool seen = false;
  while (!(seen = documentSeen(log)) &&
         std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto t1 = std::chrono::steady_clock::now();
  // Whether it had ended on its own, and how, before it is asked to close.
  DWORD code = STILL_ACTIVE;
  if (!seen) GetExitCodeProcess(pi.hProcess, &code);
  EnumWindows(closeOf, static_cast<LPARAM>(pi.dwProcessId));
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (!seen) {
    const std::string logged = textOf(log);
    if (code == STILL_ACTIVE)
      std::fprintf(stderr, "driver: %ls: no document within 30 s, still running", exe.c_str());
    else
      std::fprintf(stderr, "driver: %ls: ended with exit code %lu before its document", exe.c_str(),
                   code);
    std::fprintf(stderr, "; the stand-in logged:\n%s\n",
                 logged.empty() ? "(nothing)" : logged.c_str());
    return std::nullopt;
  }
  return start{std::chrono::duration<double, std::milli>(t1 - t0).count(), stepsOf(times, startUs)};
}

void report(const std::string& label, const std::vector<start>& starts) {
  std::vector<double> ms;
  for (size_t round = 0; round < starts.size(); ++round) {
    std::printf("%s start %zu %.1f\n", label.c_str(), round, starts[round].ms);
    ms.push_back(starts[round].ms);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%s runs %zu min %.1f median %.1f max %.1f\n", label.c_str(), ms.size(), ms.front(),
              median(ms), ms.back());
  // A step counts when every start stamped it; its time since the step before comes from the
  // same start, so the per-step medians need not add up to the medians since process start.
  const char* previous = nullptr;
  for (const char* step : kSteps) {
    std::vector<double> at, since;
    for (auto& s : starts) {
      auto it = s.steps.find(step);
      if (it == s.steps.end()) break;
      at.push_back(it->second);
      since.push_back(it->second - (previous ? s.steps.at(previous) : 0.0));
    }
    if (at.size() != starts.size()) continue;
    std::printf("%s step %s %.1f %.1f\n", label.c_str(), step, median(at), median(since));
    previous = step;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  int runs = _wtoi(argv[1]);
  std::vector<std::string> labels;
  std::vector<std::wstring> programs;
  for (int i = 2; i < argc; ++i) {
    std::wstring arg = argv[i];
    auto eq = arg.find(L'=');
    if (eq == std::wstring::npos) return 2;
    labels.emplace_back(arg.begin(), arg.begin() + eq);  // ASCII labels
    programs.push_back(arg.substr(eq + 1));
  }
  // One uncounted start of each, then rounds that alternate the order (A B, B A, ...), so a
  // change in the machine's load falls on every program alike.
  for (auto& p : programs)
    if (!startOnce(p)) return 4;
  std::vector<std::vector<start>> starts(programs.size());
  for (int round = 0; round < runs; ++round) {
    for (size_t k = 0; k < programs.size(); ++k) {
      size_t i = round % 2 ? programs.size() - 1 - k : k;
      auto s = startOnce(programs[i]);
      if (!s) return 4;
      starts[i].push_back(std::move(*s));
    }
  }
  for (size_t i = 0; i < programs.size(); ++i) report(labels[i], starts[i]);
  return 0;
}
