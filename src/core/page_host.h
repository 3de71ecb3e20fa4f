// The launcher page in its browser: the one binding, which navigations and messages count, the
// calls handed to the bridge, the replies evaluated in the page, and the queue of work for the
// window thread. A platform only gives the browser (page_browser.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "page_bridge.h"
#include "page_browser.h"
#include "page_channel.h"

namespace page {

class host final : private browserEvents {
 public:
  // The global function of the page that calls the host.
  static constexpr const char* kBinding = "qlmCall";
  // Loads of the page after its process ended; beyond this the page would only end again.
  static constexpr int kMaxReloads = 3;

  // Reports of `b` come here from now on; the page's calls run `run` through the bridge.
  host(browser& b, bridge::commandRunner run);
  // Waits for the request tasks still running, then stops the browser's reports.
  ~host();
  host(const host&) = delete;
  host& operator=(const host&) = delete;

  // Makes the binding a global function of every document loaded afterwards, present before the
  // document's own scripts run.
  outcome::of<void> bind();
  // Loads the document, which alone may then call the host; replies to the calls of an earlier
  // document are dropped from now on. False when the browser could not start loading it. The host
  // keeps the document to load it again should the page's process end.
  bool show(std::string html);
  // Window thread: tells the player that the page cannot be shown, and ends the loop once they
  // have read it.
  void fail();
  // The window's message loop, then the window's close. False when the launcher gave up on its
  // page (fail, or a page that kept ending).
  bool run();

  // Any thread: runs fn on the window thread, in the order of the calls.
  void dispatch(std::function<void()> fn);
  // Window thread: runs a script in the current document.
  void evaluate(const std::string& script);
  // Window thread: hands a reply to the page, if the document that made the call is still shown.
  void reply(uint64_t document, const std::string& script);
  // Window thread: ends the message loop.
  void quit();

 private:
  bool navigationStarting(std::optional<uint64_t> id) override;
  void navigationCompleted(std::optional<uint64_t> id, bool success,
                           const std::string& source) override;
  void messageReceived(const std::string& source, secret::text json) override;
  void pageProcessEnded() override;
  void browserLost() override;
  void woken() override;
  // Loads the kept document as a new one.
  bool load();
  // Hands a message to the bridge when it is a call of the binding.
  void deliver(secret::text json);
  void giveUp(const std::string& text);

  browser& browser_;
  guard guard_;
  bool bound_ = false;
  uint64_t numbered_ = 0;            // numbers given to navigations that came without one
  std::optional<uint64_t> letFrom_;  // the number of the unnumbered navigation let through last
  std::string html_;                 // loaded again when the page's process ends
  int reloads_ = 0;
  // Each show starts a new document; a call's reply goes only to the document that made it.
  uint64_t document_ = 0;
  bool failed_ = false;

  std::mutex queueMu_;
  std::deque<std::function<void()>> queue_;

  // Last, so it goes first: its tasks end by queueing their replies here.
  std::optional<bridge> bridge_;
};

}  // namespace page
