// What every browser must do for the page host, as one suite of tests run against each: the fake
// browser, the WebView2 window over the stand-in runtime, and the WebKitGTK window.
//
// A platform's test file defines a harness type and instantiates the suite with it:
//   struct harness {
//     // A new browser whose document, once handed over, plays `steps` as its script runs.
//     std::unique_ptr<page::browser> open(const std::vector<pageStep>& steps);
//     std::string html();             // the document to hand over
//     bool onWindowThread();          // whether the caller is on the browser's window thread
//     bool stayed();                  // whether the document handed over is still shown
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, BrowserContract, harness);
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "page_browser.h"
#include "page_host.h"
#include "page_step.h"
#include "run_watched.h"

template <typename Harness>
class BrowserContract : public testing::Test {
 protected:
  struct call {
    std::string method, params;
    bool operator<(const call& o) const { return method + params < o.method + o.params; }
    bool operator==(const call&) const = default;
  };

  // Opens the browser with a host whose commands record their calls; the method "quit" ends the
  // loop, and so does a watchdog after 30 s.
  void open(const std::vector<pageStep>& steps) {
    browser = h.open(steps);
    ASSERT_TRUE(browser);
    host = std::make_unique<page::host>(*browser, [this](const std::string& m, std::string_view p) {
      {
        std::lock_guard lock(mu);
        calls.push_back({m, std::string(p)});
      }
      if (m == "quit") host->dispatch([this] { host->quit(); });
      return commands::reply(commands::result{{"echo", m}});
    });
    ASSERT_TRUE(host->bind());
  }

  // Runs the host until a command or the test quits it; false when the watchdog had to.
  bool runUntilQuit() { return runWatched(*host); }

  std::vector<call> recorded() {
    std::lock_guard lock(mu);
    return calls;
  }

  static std::string callOf(int n, const std::string& method, const std::string& params = "{}") {
    return "[\"qlmCall\"," + std::to_string(n) + ",\"" + method + "\"," +
           nlohmann::json(params).dump() + "]";
  }

  Harness h;
  std::unique_ptr<page::browser> browser;
  std::unique_ptr<page::host> host;
  std::mutex mu;
  std::vector<call> calls;
};

TYPED_TEST_SUITE_P(BrowserContract);

// The binding is in place before the document's script runs; calls of it reach the commands,
// anything else the page posts is dropped, and a reply reaches the page before the call that
// waits for it is made. Each command runs on a thread of its own, so the first two may come in
// either order; the quit waits for both replies.
TYPED_TEST_P(BrowserContract, CallsReachTheCommandsAndRepliesReachThePage) {
  using pageStep = ::pageStep;
  this->open({
      {pageStep::post, this->callOf(11, "first")},
      {pageStep::post, R"(["other",2,"nope","{}"])"},
      {pageStep::post, R"({"n":3})"},
      {pageStep::post, R"(["qlmCall",4.5,"nope","{}"])"},
      {pageStep::post, this->callOf(15, "second", R"({"k":1})")},
      {pageStep::await, "window.__qlm(15,"},
      {pageStep::await, "window.__qlm(11,"},
      {pageStep::post, this->callOf(16, "quit")},
  });
  this->host->show(this->h.html());
  ASSERT_TRUE(this->runUntilQuit());
  auto got = this->recorded();
  ASSERT_EQ(got.size(), 3u);
  std::set<typename TestFixture::call> firstTwo(got.begin(), got.begin() + 2);
  EXPECT_EQ(firstTwo,
            (std::set<typename TestFixture::call>{{"first", "{}"}, {"second", R"({"k":1})"}}));
  EXPECT_EQ(got[2].method, "quit");
}

// A navigation the page starts goes nowhere: the document stays and its later calls still count.
// (Call numbers differ from test to test: the stand-in runtime remembers every script a process
// evaluated, and an earlier test's reply must not end this one's wait.)
TYPED_TEST_P(BrowserContract, NavigationsThePageStartsAreRefused) {
  using pageStep = ::pageStep;
  this->open({
      {pageStep::navigate, "http://127.0.0.1:9/elsewhere"},
      {pageStep::post, this->callOf(21, "after")},
      {pageStep::await, "window.__qlm(21,"},
      {pageStep::post, this->callOf(22, "quit")},
  });
  this->host->show(this->h.html());
  ASSERT_TRUE(this->runUntilQuit());
  ASSERT_EQ(this->recorded().size(), 2u);
  EXPECT_EQ(this->recorded()[0].method, "after");
  EXPECT_TRUE(this->h.stayed());
}

// Work dispatched from any thread runs on the window thread in the order of the calls, work
// dispatched from there runs too, and quit ends the loop.
TYPED_TEST_P(BrowserContract, DispatchRunsEveryFunctionInCallOrderOnTheWindowThread) {
  this->open({});
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::pair<int, int>> ran;  // touched on the window thread only
  int offThread = 0, nested = 0;
  std::thread feeder([&] {
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
      senders.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i)
          this->host->dispatch([&, t, i] {
            if (!this->h.onWindowThread()) ++offThread;
            ran.emplace_back(t, i);
          });
      });
    for (auto& s : senders) s.join();
    this->host->dispatch([&] {
      this->host->dispatch([&] {
        ++nested;
        this->host->quit();
      });
    });
  });
  bool quitByTest = this->runUntilQuit();
  feeder.join();
  ASSERT_TRUE(quitByTest);
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(nested, 1);
  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
}

REGISTER_TYPED_TEST_SUITE_P(BrowserContract, CallsReachTheCommandsAndRepliesReachThePage,
                            NavigationsThePageStartsAreRefused,
                            DispatchRunsEveryFunctionInCallOrderOnTheWindowThread);
