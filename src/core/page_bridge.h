// The bridge between the page and the commands: each call of the page's `qlmCall` runs one command
// on a thread of its own, and its reply goes back to the page as a script.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "commands_reply.h"
#include "secret.h"

namespace page {

class host;  // page_host.h

class bridge {
 public:
  // Runs the command a method names with the call's JSON parameters; blocks while it works.
  using commandRunner =
      std::function<commands::reply(const std::string& method, std::string_view params)>;

  bridge(page::host& h, commandRunner run) : host_(h), run_(std::move(run)) {}
  // Waits for the tasks still running: each ends by queueing its reply through the host.
  ~bridge();
  bridge(const bridge&) = delete;
  bridge& operator=(const bridge&) = delete;

  // Starts the call's task and returns at once. The reply reaches the page through the host, as
  // long as `document` (the host's number for the document that called) is still shown; whatever
  // the command throws becomes the call's error.
  void call(int64_t n, std::string method, secret::text params, uint64_t document);

 private:
  void done();

  page::host& host_;
  commandRunner run_;
  std::mutex mu_;
  std::condition_variable idle_;
  int running_ = 0;  // tasks started and not yet done with the bridge
};

}  // namespace page
