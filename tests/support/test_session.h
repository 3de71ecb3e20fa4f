// A logged-in session as the launch tests use it: the game server on `host`, and by default a
// name and a token with characters to escape.
#pragma once

#include <string>

#include "session.h"

inline session testSession(const std::string& host = "game.example",
                           std::string username = "Nguyễn Văn A", std::string token = "ab/c d") {
  session s;
  s.info.Server = host + ":8080";
  s.info.Base = "http://" + host + ":8080";
  s.info.Host = host;
  s.info.GamePort = 7210;
  s.info.PolicyPort = 8843;
  s.info.AssetsPath = "/assets/";
  s.username = std::move(username);
  s.token = std::move(token);
  return s;
}
