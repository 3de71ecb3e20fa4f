// An http::client that answers from a table by path and records every request it was given.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "http.h"

class fakeHttp : public http::client {
 public:
  // The answer for a path ("/web/status"); a path without one gets a transport failure.
  void answer(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mu_);
    answers_.insert_or_assign(path, outcome::of<http::response>::ok({status, std::move(body)}));
  }
  void fail(const std::string& path) {
    std::lock_guard lock(mu_);
    answers_.erase(path);
  }

  // A request as the fake saw it, kept in plain strings for the tests to read.
  struct seen {
    std::string method, url, body, contentType;
  };

  outcome::of<http::response> exchange(const http::request& req) override {
    std::lock_guard lock(mu_);
    requests_.push_back({req.method, req.url, req.body.str(), req.contentType});
    auto scheme = req.url.find("://");
    auto slash = req.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    std::string path = slash == std::string::npos ? "/" : req.url.substr(slash);
    auto it = answers_.find(path);
    if (it == answers_.end()) return outcome::error::other("refused");
    return it->second;
  }

  std::vector<seen> requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  std::mutex mu_;
  std::map<std::string, outcome::of<http::response>> answers_;
  std::vector<seen> requests_;
};
