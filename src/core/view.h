// The launcher window as the core sees it. The Windows layer provides the real one; tests use
// fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "error.h"

class view {
 public:
  // A function bound into the page: call number, method name, parameters as JSON.
  using hostFunction = std::function<void(int64_t, std::string, std::string)>;

  virtual ~view() = default;

  // Makes `name` a global function of every page loaded afterwards, present before its scripts run.
  virtual std::optional<error> Bind(const std::string& name, hostFunction fn) = 0;
  // Asks the window to close; called once after Run has returned.
  virtual void Destroy() = 0;
  // Callable from any thread: runs fn on the window thread, in the order of the calls.
  virtual void Dispatch(std::function<void()> fn) = 0;
  // Runs a script in the current page. Window thread only.
  virtual void Eval(const std::string& script) = 0;
  // The message loop; returns when the window is gone or Terminate has run.
  virtual void Run() = 0;
  // Replaces the page with this document.
  virtual void SetHtml(const std::string& html) = 0;
  // Ends the message loop of the calling thread. Window thread only.
  virtual void Terminate() = 0;
};
