// A logged-in session as the launch tests use it: the game server on `host`, and by default a
// name and a token with characters to escape.
#pragma once

#include <string>

#include "session.h"

inline session::login testSession(const std::string& host = "game.example",
                                  std::string username = "Nguyễn Văn A",
                                  std::string token = "ab/c d") {
  session::login s;
  s.info.server = host + ":8080";
  s.info.base = "http://" + host + ":8080";
  s.info.host = host;
  s.info.gamePort = 7210;
  s.info.policyPort = 8843;
  s.info.assetsPath = "/assets/";
  s.username = std::move(username);
  s.token = std::move(token);
  return s;
}
