// What a platform's browser window gives the page host: a handful of primitives, and the events it
// reports back. Everything else about the page (which navigations pass, which messages count, the
// binding, the replies, the dispatch queue) is the host's and the same on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "outcome.h"
#include "secret.h"

namespace page {

// What a browser reports, on its window thread.
class browserEvents {
 public:
  // A navigation starts; true when it may proceed. `id` is the browser's own number for it, none
  // when the browser gives navigations no number (the host then numbers them itself).
  virtual bool navigationStarting(std::optional<uint64_t> id) = 0;
  // A navigation ended; for one without a number, the one let through last. `source` is the
  // document's address as the browser reports it.
  virtual void navigationCompleted(std::optional<uint64_t> id, bool success,
                                   const std::string& source) = 0;
  // A message the page posted, as JSON, from the document at `source`; a login's carries the
  // password.
  virtual void messageReceived(const std::string& source, secret::text json) = 0;
  // The process that ran the page is gone while the window stays; the page is blank. The browser
  // may have been made anew in the same window meanwhile: its channel and start scripts are in
  // place again, ready for the document to be loaded again.
  virtual void pageProcessEnded() = 0;
  // The browser is gone and could not be made again: the window is empty for good.
  virtual void browserLost() = 0;
  // wake() was called: the host runs what it has queued.
  virtual void woken() = 0;

 protected:
  ~browserEvents() = default;
};

// A browser in a top-level window of its own. Every call but wake() is made on the window thread.
class browser {
 public:
  virtual ~browser() = default;

  // Where the browser reports from now on: set before anything is loaded; none stops the reports,
  // and once the call returns no report is still being made.
  virtual void attach(browserEvents* events) = 0;
  // Opens the message channel `name` for the documents loaded afterwards. Returns the script
  // statement that sets the variable `wv` to the object whose postMessage(value) sends to it, or to
  // nothing when the channel is missing.
  virtual outcome::of<std::string> openChannel(const std::string& name) = 0;
  // Runs `script` at the start of every document loaded afterwards, before the document's own
  // scripts. In place when the call returns.
  virtual outcome::of<void> addStartScript(const std::string& script) = 0;
  // Starts loading the document; false when the navigation could not be started.
  virtual bool loadHtml(const std::string& html) = 0;
  // Runs a script in the current document.
  virtual void evaluate(const std::string& script) = 0;
  // Any thread: has the window thread call woken() soon. Calls made before that may be merged.
  virtual void wake() = 0;
  // Shows a warning in a box owned by the window and returns without waiting for it.
  virtual void warn(const std::string& text) = 0;
  // Gives up: hides the window, shows `text` in a box and, once the player has closed it, ends the
  // message loop; called before run(), run() then returns at once. Nothing is reported afterwards.
  virtual void fail(const std::string& text) = 0;
  // The window's message loop; returns when the window is gone or quit() has run.
  virtual void run() = 0;
  // Ends the message loop.
  virtual void quit() = 0;
  // Closes the window; called once, after run() has returned.
  virtual void close() = 0;
};

}  // namespace page
