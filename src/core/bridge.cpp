#include "bridge.h"

#include "platform.h"
#include "secret.h"

namespace {
void deliver(view& w, int64_t n, const response& r) {
  w.Dispatch([&w, script = replyScript(n, r)] { w.Eval(script); });
}
}  // namespace

void bridge::call(int64_t n, std::string method, std::string params) {
  // The parameters move into the task, which wipes them once handled: a login's parameters carry
  // the password.
  bool started = platform::startTask([this, n, method, params = std::move(params)]() mutable {
    secret::wipeOnExit forget(params);
    response r;
    // Nothing thrown by a command may end the process: it becomes the call's error.
    try {
      r = run_(method, params);
    } catch (const std::exception& e) {
      r = {std::nullopt, error::other(method + ": " + e.what())};
    } catch (...) {
      r = {std::nullopt, error::other(method + ": unknown exception")};
    }
    deliver(w_, n, r);
  });
  // No task could be started; the call is still answered, from the window thread.
  if (!started) deliver(w_, n, {std::nullopt, error::other("cannot start a request task")});
}
