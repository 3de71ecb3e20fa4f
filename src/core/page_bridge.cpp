#include "page_bridge.h"

#include "page_host.h"
#include "platform.h"
#include "secret.h"

namespace page {

namespace {
void deliver(page::host& h, uint64_t document, int64_t n, const commands::reply& r) {
  h.dispatch([&h, document, script = commands::replyScript(n, r)] { h.reply(document, script); });
}
}  // namespace

bridge::~bridge() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [&] { return running_ == 0; });
}

void bridge::call(int64_t n, std::string method, secret::text params, uint64_t document) {
  {
    std::lock_guard lock(mu_);
    ++running_;
  }
  // The parameters move into the task and are wiped with it: a login's carry the password.
  auto held = std::make_shared<secret::text>(std::move(params));
  auto started = platform::startTask([this, n, method, held, document] {
    const std::string& params = held->str();
    // Nothing thrown by a command may end the process: it becomes the call's error.
    auto answer = [&]() -> commands::reply {
      try {
        return run_(method, params);
      } catch (const std::exception& e) {
        return outcome::error::other(method + ": " + e.what());
      } catch (...) {
        return outcome::error::other(method + ": unknown exception");
      }
    };
    deliver(host_, document, n, answer());
    done();
  });
  if (started) return;
  // No task could be started; the call is still answered, from the window thread.
  deliver(host_, document, n, outcome::error::other("cannot start a request task"));
  done();
}

void bridge::done() {
  // Notified under the lock: once the destructor can take it, this task is done with the bridge.
  std::lock_guard lock(mu_);
  --running_;
  idle_.notify_all();
}

}  // namespace page
