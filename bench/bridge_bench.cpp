// How long the bridge takes from a call's receipt to its reply script being evaluated on the
// window thread, alone and while 1,000 calls wait on a slow command.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands.h"
#include "page_bridge.h"
#include "page_host.h"

using namespace commands;

namespace {

// Counts the replies evaluated; a thread of its own stands in for the window thread and runs what
// the host queues as soon as it is woken.
class countingBrowser : public page::browser {
 public:
  countingBrowser() : thread_([this] { loop(); }) {}
  ~countingBrowser() override {
    {
      std::lock_guard<std::mutex> lock(mu);
      stop_ = true;
    }
    cv.notify_all();
    thread_.join();
  }
  void attach(page::browserEvents* e) override {
    std::lock_guard<std::mutex> lock(mu);
    events_ = e;
  }
  outcome::of<std::string> openChannel(const std::string&) override {
    return outcome::of<std::string>::ok("var wv=null;");
  }
  outcome::of<void> addStartScript(const std::string&) override { return {}; }
  bool loadHtml(const std::string&) override { return true; }
  void evaluate(const std::string&) override {
    std::lock_guard<std::mutex> lock(mu);
    ++queued;
    cv.notify_all();
  }
  void wake() override {
    std::lock_guard<std::mutex> lock(mu);
    woken_ = true;
    cv.notify_all();
  }
  void warn(const std::string&) override {}
  void fail(const std::string&) override {}
  void run() override {}
  void quit() override {}
  void close() override {}

  void waitFor(long n) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return queued >= n; });
  }

  std::mutex mu;
  std::condition_variable cv;
  long queued = 0;

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      cv.wait(lock, [&] { return stop_ || woken_; });
      if (stop_) return;
      woken_ = false;
      page::browserEvents* e = events_;
      lock.unlock();
      if (e) e->woken();
      lock.lock();
    }
  }

  page::browserEvents* events_ = nullptr;
  bool woken_ = false;
  bool stop_ = false;
  std::thread thread_;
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
  countingBrowser w;
  page::host h(
      w, [](const std::string&, std::string_view) { return commands::reply(commands::result{}); });
  slowGate gate;
  launcher l;
  page::bridge b(h, [&](const std::string& method, std::string_view params) {
    if (method == "slow") gate.wait();
    return runCommand(l, method, params);
  });
  for (int i = 0; i < waitingSlowCalls; ++i) b.call(-1 - i, "slow", secret::text("{}"), 0);

  long expected = 0;
  int64_t n = 0;
  for (auto _ : state) {
    b.call(++n, "init", secret::text("{}"), 0);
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
  countingBrowser w;
  page::host h(
      w, [](const std::string&, std::string_view) { return commands::reply(commands::result{}); });
  slowGate gate;
  page::bridge b(h, [&](const std::string&, std::string_view) {
    gate.wait();
    return commands::reply(commands::result{});
  });
  long calls = 0;
  for (auto _ : state) {
    b.call(++calls, "slow", secret::text("{}"), 0);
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
