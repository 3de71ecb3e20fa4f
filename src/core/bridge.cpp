#include "bridge.h"

#include "commands.h"
#include "json_fields.h"
#include "platform.h"
#include "wipe.h"

void decodeParams(std::string_view text, requestParams& p) {
  decodeFields(text, {{"server", &p.Server},
                      {"username", &p.Username},
                      {"password", &p.Password},
                      {"remember", &p.Remember},
                      {"fullscreen", &p.Fullscreen},
                      {"quality", &p.Quality},
                      {"display", &p.Display},
                      {"closeOnPlay", &p.CloseOnPlay},
                      {"what", &p.What}});
}

response app::handle(const std::string& method, std::string_view params) {
  requestParams p;
  decodeParams(params, p);
  command cmd = findCommand(method);
  return cmd ? cmd(*this, p) : unknownCommand();
}

namespace {
void deliver(view* win, int64_t n, const response& r) {
  win->Dispatch([win, script = replyScript(n, r)] { win->Eval(script); });
}
}  // namespace

void app::call(int64_t n, std::string method, std::string params) {
  // The parameters move into the task, which wipes them once handled: a login's text carries
  // the password.
  bool started = platform::startTask([this, n, method, params = std::move(params)]() mutable {
    wipeOnExit forget(params);
    response r;
    // Nothing thrown by a command may end the process: it becomes the call's error.
    try {
      r = handler ? handler(method, params) : handle(method, params);
    } catch (const std::exception& e) {
      r = {std::nullopt, error::other(method + ": " + e.what())};
    } catch (...) {
      r = {std::nullopt, error::other(method + ": unknown exception")};
    }
    deliver(w, n, r);
  });
  // No task could be started; the call is still answered, from the window thread.
  if (!started) deliver(w, n, {std::nullopt, error::other("cannot start a request task")});
}
