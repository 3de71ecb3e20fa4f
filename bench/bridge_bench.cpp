// How long the bridge takes from a call's receipt to its reply script being queued for the
// window thread, alone and while 1,000 calls wait on a slow command.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "bridge.h"
#include "commands.h"

using namespace commands;

namespace {

// Counts queued replies; the functions themselves are dropped, as no page is there to run them.
class countingView : public view {
 public:
  std::optional<error> Bind(const std::string&, hostFunction) override { return std::nullopt; }
  void Destroy() override {}
  void Dispatch(std::function<void()>) override {
    std::lock_guard<std::mutex> lock(mu);
    ++queued;
    cv.notify_all();
  }
  void Eval(const std::string&) override {}
  void Run() override {}
  void SetHtml(const std::string&) override {}
  void Terminate() override {}

  void waitFor(long n) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return queued >= n; });
  }

  std::mutex mu;
  std::condition_variable cv;
  long queued = 0;
};

// A slow command holds its task until released; everything else takes the real dispatcher.
struct slowGate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mu);
    open = true;
    cv.notify_all();
  }
};

void runCalls(benchmark::State& state, int waitingSlowCalls) {
  countingView w;
  slowGate gate;
  launcher l;
  bridge b(w, [&](const std::string& method, std::string_view params) {
    if (method == "slow") gate.wait();
    return runCommand(l, method, params);
  });
  for (int i = 0; i < waitingSlowCalls; ++i) b.call(-1 - i, "slow", "{}");

  long expected = 0;
  int64_t n = 0;
  for (auto _ : state) {
    b.call(++n, "init", "{}");
    w.waitFor(++expected);
  }
  gate.release();
  w.waitFor(expected + waitingSlowCalls);
}

void BM_CallToReplyQueued(benchmark::State& state) {
  runCalls(state, 0);
}
void BM_CallToReplyQueuedBehind1000SlowCalls(benchmark::State& state) {
  runCalls(state, 1000);
}

// The time the window thread itself spends in call(): it must never wait for a command.
void BM_WindowThreadTimeInCall(benchmark::State& state) {
  countingView w;
  slowGate gate;
  bridge b(w, [&](const std::string&, std::string_view) {
    gate.wait();
    return response{};
  });
  long calls = 0;
  for (auto _ : state) {
    b.call(++calls, "slow", "{}");
  }
  gate.release();
  w.waitFor(calls);
}

}  // namespace

BENCHMARK(BM_CallToReplyQueued)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallToReplyQueuedBehind1000SlowCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowThreadTimeInCall)
    ->UseRealTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
