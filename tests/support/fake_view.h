// A view without a window: its dispatch queue runs on a thread of its own, like a window thread,
// and it records every script it is asked to evaluate.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "view.h"

class fakeView : public view {
 public:
  fakeView();
  ~fakeView() override;

  std::optional<error> Bind(const std::string& name, hostFunction fn) override;
  void Destroy() override {}
  void Dispatch(std::function<void()> fn) override;
  void Eval(const std::string& script) override;
  void Run() override {}
  void SetHtml(const std::string& html) override { html_ = html; }
  void Terminate() override;

  // Waits until at least n scripts were evaluated; false on time-out.
  bool waitForScripts(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::vector<std::string> scripts();
  bool terminated();
  bool onWindowThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  std::string boundName;
  hostFunction bound;

 private:
  void loop();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::string> scripts_;
  std::string html_;
  bool stop_ = false;
  bool terminated_ = false;
  std::thread thread_;
};
