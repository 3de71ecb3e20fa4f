// The one HTTP exchange the game server client needs, behind a small interface with one
// implementation per platform (WinHTTP in the launcher, libcurl natively).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "outcome.h"
#include "secret.h"

namespace http {

// One exchange covers connecting, sending, waiting for the answer and reading the body.
inline constexpr std::chrono::milliseconds kDeadline{12000};
// Bytes of a response body that are read; the rest is left unread.
inline constexpr std::size_t kBodyLimit = 65536;

struct request {
  std::string method;       // "GET" or "POST"
  std::string url;          // "http://" + canonical address + path
  secret::text body;        // a login's holds the password
  std::string contentType;  // the one header of our own, sent only when not empty
};

struct response {
  int status = 0;
  std::string body;  // at most kBodyLimit bytes; what arrived before a late failure
};

// Redirects are never followed (the redirect is the response), no cookies are kept, and no
// header is added but the request's content type. Safe to use from several threads at once.
class client {
 public:
  virtual ~client() = default;
  // A response once a status line and headers arrived; otherwise an error that is not a user
  // error (name not resolved, refused, reset, deadline passed before the answer).
  virtual outcome::of<response> exchange(const request& req) = 0;
};

// The platform's client. Tests pass a shorter deadline; the launcher uses the default.
std::shared_ptr<client> makeClient(std::chrono::milliseconds deadline = kDeadline);

}  // namespace http
