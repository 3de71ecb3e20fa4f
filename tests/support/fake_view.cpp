#include "fake_view.h"

#include <stdexcept>

fakeView::fakeView() : thread_([this] { loop(); }) {}

fakeView::~fakeView() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

std::optional<error> fakeView::Bind(const std::string& name, hostFunction fn) {
  boundName = name;
  bound = std::move(fn);
  return std::nullopt;
}

// Notified under the lock: a caller's thread must be done with the view once the lock is free, or
// a test that ends right after the last reply would destroy it under the caller.
void fakeView::Dispatch(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mu_);
  queue_.push_back(std::move(fn));
  cv_.notify_all();
}

void fakeView::Eval(const std::string& script) {
  if (!onWindowThread()) throw std::logic_error("Eval off the window thread");
  std::lock_guard<std::mutex> lock(mu_);
  scripts_.push_back(script);
  cv_.notify_all();
}

void fakeView::Terminate() {
  if (!onWindowThread()) throw std::logic_error("Terminate off the window thread");
  std::lock_guard<std::mutex> lock(mu_);
  terminated_ = true;
}

bool fakeView::waitForScripts(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return scripts_.size() >= n; });
}

std::vector<std::string> fakeView::scripts() {
  std::lock_guard<std::mutex> lock(mu_);
  return scripts_;
}

bool fakeView::terminated() {
  std::lock_guard<std::mutex> lock(mu_);
  return terminated_;
}

void fakeView::loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to run
    auto fn = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    fn();
    lock.lock();
  }
}
