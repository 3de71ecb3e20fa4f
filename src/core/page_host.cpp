#include "page_host.h"

#include <utility>

#include "secret.h"

namespace page {

namespace {

const char* const kPageReloaded =
    "Trang của launcher bị đóng đột ngột nên đã được mở lại. Nếu bạn đang đăng nhập, hãy đăng "
    "nhập lại.";
const char* const kPageGone =
    "Trang của launcher bị đóng đột ngột nhiều lần nên Quellmar sẽ đóng lại. Hãy mở lại Quellmar.";
const char* const kPageFailed =
    "Không hiển thị được trang của launcher nên Quellmar sẽ đóng lại. Hãy mở lại Quellmar; nếu vẫn "
    "không được, hãy cài đặt lại Quellmar.";

}  // namespace

host::host(browser& b, bridge::commandRunner run) : browser_(b) {
  bridge_.emplace(*this, std::move(run));
  browser_.attach(this);
}

host::~host() {
  bridge_.reset();
  browser_.attach(nullptr);
}

outcome::of<void> host::bind() {
  auto channel = browser_.openChannel(kBinding);
  if (!channel) return *channel.err;
  if (auto added = browser_.addStartScript(bindingScript(kBinding, *channel.value)); !added)
    return added;
  bound_ = true;
  return {};
}

bool host::show(std::string html) {
  html_ = std::move(html);
  return load();
}

bool host::load() {
  ++document_;
  guard_.ownNavigationRequested();
  if (browser_.loadHtml(html_)) return true;
  guard_.ownNavigationFailed();
  return false;
}

void host::fail() {
  giveUp(kPageFailed);
}

void host::giveUp(const std::string& text) {
  if (failed_) return;
  failed_ = true;
  browser_.fail(text);
}

bool host::run() {
  browser_.run();
  browser_.close();
  return !failed_;
}

void host::dispatch(std::function<void()> fn) {
  // The wake happens under the lock: once the window thread can take fn, the caller is done with
  // the browser, which a test may then destroy.
  std::lock_guard lock(queueMu_);
  bool idle = queue_.empty();
  queue_.push_back(std::move(fn));
  // A queue that was not empty has a wake on its way, and the run it causes takes the whole queue.
  if (idle) browser_.wake();
}

void host::woken() {
  // Each runs outside the lock, so it may dispatch again; those run in the same round.
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(queueMu_);
      if (queue_.empty()) return;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
  }
}

void host::evaluate(const std::string& script) {
  browser_.evaluate(script);
}

void host::reply(uint64_t document, const std::string& script) {
  // A reply for a document that is gone would answer the same call number of the new one.
  if (document == document_ && !failed_) browser_.evaluate(script);
}

void host::quit() {
  browser_.quit();
}

bool host::navigationStarting(std::optional<uint64_t> id) {
  if (id) return guard_.navigationStarting(*id);
  uint64_t n = ++numbered_;
  if (!guard_.navigationStarting(n)) return false;
  letFrom_ = n;
  return true;
}

void host::navigationCompleted(std::optional<uint64_t> id, bool success,
                               const std::string& source) {
  if (!id) {
    if (!letFrom_) return;
    id = letFrom_;
    letFrom_.reset();
  }
  for (auto& json : guard_.navigationCompleted(*id, success, source)) deliver(std::move(json));
}

void host::messageReceived(const std::string& source, secret::text json) {
  if (auto ready = guard_.message(source, std::move(json))) deliver(std::move(*ready));
}

void host::pageProcessEnded() {
  if (failed_) return;
  if (html_.empty()) {
    // Nothing was shown yet: the start shows the page once the browser is back.
    browser_.warn(kPageReloaded);
    return;
  }
  if (reloads_ >= kMaxReloads) {
    // It would only end again; an empty window that answers nothing helps no one.
    giveUp(kPageGone);
    return;
  }
  ++reloads_;
  browser_.warn(kPageReloaded);
  // The new document starts afresh: it asks for its start values again.
  if (!load()) giveUp(kPageFailed);
}

void host::browserLost() {
  giveUp(kPageFailed);
}

void host::deliver(secret::text json) {
  auto call = decodeCall(json.view());
  if (!call) return;
  secret::text params(std::move(call->params));
  if (!bound_ || call->fn != kBinding || failed_) return;
  bridge_->call(call->n, std::move(call->method), std::move(params), document_);
}

}  // namespace page
