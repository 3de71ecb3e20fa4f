// A browser without a window: its window thread is a thread of its own that runs what wake() and
// the page ask for, and it records every script it is asked to evaluate. Its page plays a list of
// steps once a document is handed over, the way a real document's script would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "page_browser.h"
#include "page_host.h"
#include "page_step.h"

class fakeBrowser : public page::browser {
 public:
  static constexpr const char* kSource = "about:blank";

  fakeBrowser();
  ~fakeBrowser() override;

  // The steps the next document plays, before its load completes unless `afterLoad`.
  void script(std::vector<pageStep> steps, bool afterLoad = true);

  void attach(page::browserEvents* events) override;
  outcome::of<std::string> openChannel(const std::string& name) override;
  outcome::of<void> addStartScript(const std::string& script) override;
  bool loadHtml(const std::string& html) override;
  void evaluate(const std::string& script) override;
  void wake() override;
  void warn(const std::string& text) override;
  void fail(const std::string& text) override;
  void run() override;
  void quit() override;
  void close() override {}

  // Waits until at least n scripts were evaluated; false on time-out.
  bool waitForScripts(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::vector<std::string> scripts();
  std::vector<std::string> startScripts();
  std::vector<std::string> navigations();  // "<url> allowed" or "<url> refused"
  std::vector<std::string> warnings();
  std::vector<std::string> failures();
  bool quitted();
  // From now on loads are refused at once / start scripts are refused.
  void refuseLoads();
  void refuseStartScripts();
  bool onWindowThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Runs fn on the window thread, as the browser's own events do.
  void post(std::function<void()> fn);
  // The page's process ends.
  void endPageProcess();
  // The browser is gone for good.
  void loseBrowser();

 private:
  void loop();
  void play();  // window thread

  page::browserEvents* events_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::string> scripts_, startScripts_, navigations_, warnings_, failures_;
  bool refuseLoads_ = false, refuseStartScripts_ = false;
  std::vector<pageStep> steps_, playing_;
  bool stepsAfterLoad_ = true;
  std::string awaiting_;
  size_t documentScripts_ = 0;  // scripts_ evaluated before the shown document loaded
  uint64_t nextId_ = 100;
  bool stop_ = false;
  bool quit_ = false;
  bool running_ = false;
  std::thread thread_;
};

// A fake browser with a host over it, for tests that need the window thread of a launcher: a
// close timer, or a bridge of their own whose replies go through the host.
struct fakePage {
  fakeBrowser browser;
  page::host host{browser, [](const std::string&, std::string_view) {
                    return commands::reply(commands::result{});
                  }};
};
