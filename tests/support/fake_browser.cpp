/*
 * Plays a browser's part on one worker thread that takes functions from a queue in the order they
 * were posted. Loads, wake-ups and page failures are queued there and reported to the attached
 * events object, while run() merely blocks its caller until quit() or fail() sets a flag. A load
 * plays the scripted steps, pausing at an await step until evaluate() receives a script that
 * starts with the awaited text. One mutex guards the queue and the records that tests read, and
 * one condition variable serves every waiter.
 */
#include "fake_browser.h"

#include <stdexcept>

fakeBrowser::fakeBrowser() : thread_([this] { loop(); }) {}

// The loop ends only once the queue is empty, so work still queued runs before the join returns.
fakeBrowser::~fakeBrowser() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

// Detaching must come from another thread than the window thread, which would otherwise wait here
// for a function only it can run.
void fakeBrowser::attach(page::browserEvents* events) {
  if (events) {
    events_ = events;
    return;
  }
  // Waits until what the window thread runs now is over; later reports find no one.
  std::mutex m;
  std::condition_variable done;
  bool passed = false;
  post([&] {
    std::lock_guard lock(m);
    events_ = nullptr;
    passed = true;
    // Notified while m is held, because the waiter owns both m and done on its stack and could
    // otherwise return and destroy them first.
    done.notify_all();
  });
  std::unique_lock lock(m);
  done.wait(lock, [&] { return passed; });
}

void fakeBrowser::script(std::vector<pageStep> steps, bool afterLoad) {
  std::lock_guard lock(mu_);
  steps_ = std::move(steps);
  stepsAfterLoad_ = afterLoad;
}

outcome::of<std::string> fakeBrowser::openChannel(const std::string&) {
  return outcome::of<std::string>::ok("var wv=window.fake;");
}

outcome::of<void> fakeBrowser::addStartScript(const std::string& script) {
  std::lock_guard lock(mu_);
  if (refuseStartScripts_) return outcome::error::other("start script refused");
  startScripts_.push_back(script);
  return {};
}

// True means only that the load was queued; the events object may still refuse it later on the
// window thread.
bool fakeBrowser::loadHtml(const std::string&) {
  {
    std::lock_guard lock(mu_);
    if (refuseLoads_) return false;
  }
  post([this] {
    if (!events_) return;
    uint64_t id = nextId_++;
    bool allowed = events_->navigationStarting(id);
    {
      std::lock_guard lock(mu_);
      navigations_.push_back(std::string("document ") + (allowed ? "allowed" : "refused"));
      if (!allowed) return;
      playing_ = steps_;
      awaiting_.clear();
      // Awaits search from this index on. With 5 scripts already recorded the search starts at
      // index 5, so a reply to an earlier document can't satisfy them.
      documentScripts_ = scripts_.size();
    }
    if (!stepsAfterLoad_) play();
    events_->navigationCompleted(id, true, kSource);
    if (stepsAfterLoad_) play();
  });
  return true;
}

void fakeBrowser::play() {
  while (events_) {
    pageStep s;
    {
      std::lock_guard lock(mu_);
      if (playing_.empty() || !awaiting_.empty()) return;
      s = playing_.front();
      playing_.erase(playing_.begin());
      if (s.what == pageStep::await) {
        bool arrived = false;
        // The text must match from the script's start: "window.__qlm(15," matches a reply to call
        // 15 but not to 150.
        for (size_t i = documentScripts_; i < scripts_.size() && !arrived; ++i)
          arrived = scripts_[i].rfind(s.text, 0) == 0;
        if (!arrived) awaiting_ = s.text;
        continue;
      }
    }
    if (s.what == pageStep::post) {
      events_->messageReceived(kSource, secret::text(std::string_view(s.text)));
    } else {
      // Even an allowed navigation loads nothing and reports no completion; the steps simply go
      // on.
      bool allowed = events_->navigationStarting(nextId_++);
      std::lock_guard lock(mu_);
      navigations_.push_back(s.text + (allowed ? " allowed" : " refused"));
    }
  }
}

// Notified under the lock: a caller's thread must be done with the browser once the lock is free,
// or a test that ends right after the last reply would destroy it under the caller.
void fakeBrowser::evaluate(const std::string& script) {
  if (!onWindowThread()) throw std::logic_error("evaluate off the window thread");
  bool resume = false;
  {
    std::lock_guard lock(mu_);
    scripts_.push_back(script);
    if (!awaiting_.empty() && script.rfind(awaiting_, 0) == 0) {
      awaiting_.clear();
      resume = true;
    }
    cv_.notify_all();
  }
  // Queued so that the remaining steps run after the function that called evaluate() has returned,
  // not nested inside it.
  if (resume) post([this] { play(); });
}

void fakeBrowser::wake() {
  post([this] {
    if (events_) events_->woken();
  });
}

void fakeBrowser::warn(const std::string& text) {
  std::lock_guard lock(mu_);
  warnings_.push_back(text);
}

void fakeBrowser::fail(const std::string& text) {
  std::lock_guard lock(mu_);
  // Nothing is reported afterwards: whatever is queued behind this finds no one.
  queue_.push_back([this] { events_ = nullptr; });
  failures_.push_back(text);
  quit_ = true;
  cv_.notify_all();
}

// The flag is never cleared, so a run() that follows quit() or fail() returns at once.
void fakeBrowser::run() {
  std::unique_lock lock(mu_);
  running_ = true;
  cv_.wait(lock, [&] { return quit_; });
  running_ = false;
}

void fakeBrowser::quit() {
  if (!onWindowThread()) throw std::logic_error("quit off the window thread");
  std::lock_guard lock(mu_);
  quit_ = true;
  cv_.notify_all();
}

void fakeBrowser::post(std::function<void()> fn) {
  std::lock_guard lock(mu_);
  queue_.push_back(std::move(fn));
  cv_.notify_all();
}

void fakeBrowser::endPageProcess() {
  post([this] {
    if (events_) events_->pageProcessEnded();
  });
}

void fakeBrowser::loseBrowser() {
  post([this] {
    if (events_) events_->browserLost();
  });
}

void fakeBrowser::refuseLoads() {
  std::lock_guard lock(mu_);
  refuseLoads_ = true;
}

void fakeBrowser::refuseStartScripts() {
  std::lock_guard lock(mu_);
  refuseStartScripts_ = true;
}

std::vector<std::string> fakeBrowser::failures() {
  std::lock_guard lock(mu_);
  return failures_;
}

// Counts every script since construction, not just those of the current document.
bool fakeBrowser::waitForScripts(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return scripts_.size() >= n; });
}

std::vector<std::string> fakeBrowser::scripts() {
  std::lock_guard lock(mu_);
  return scripts_;
}

std::vector<std::string> fakeBrowser::startScripts() {
  std::lock_guard lock(mu_);
  return startScripts_;
}

std::vector<std::string> fakeBrowser::navigations() {
  std::lock_guard lock(mu_);
  return navigations_;
}

std::vector<std::string> fakeBrowser::warnings() {
  std::lock_guard lock(mu_);
  return warnings_;
}

bool fakeBrowser::quitted() {
  std::lock_guard lock(mu_);
  return quit_;
}

void fakeBrowser::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to run
    auto fn = std::move(queue_.front());
    queue_.pop_front();
    // Released during the call because the function may itself post or evaluate, and both lock
    // this non-recursive mutex.
    lock.unlock();
    fn();
    lock.lock();
  }
}
