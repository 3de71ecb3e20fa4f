// The bridge between the page and the host: each call of the page's `qlmCall` runs one command on a
// thread of its own, and its reply goes back to the page as a script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "reply.h"
#include "view.h"

class bridge {
 public:
  // Runs the command a method names with the call's JSON parameters; blocks while it works.
  using commandRunner = std::function<response(const std::string& method, std::string_view params)>;

  bridge(view& w, commandRunner run) : w_(w), run_(std::move(run)) {}

  // Starts the call's task and returns at once. The reply reaches the page through the view;
  // whatever the command throws becomes the call's error.
  void call(int64_t n, std::string method, std::string params);

 private:
  view& w_;
  commandRunner run_;
};
