// A session as the launch tests use it: a name and a token with characters to escape.
#pragma once

#include "session.h"

inline session sampleSession() {
  session s;
  s.info.Server = "game.example:8080";
  s.info.Base = "http://game.example:8080";
  s.info.Host = "game.example";
  s.info.GamePort = 7210;
  s.info.PolicyPort = 8843;
  s.info.AssetsPath = "/assets/";
  s.username = "Nguyễn Văn A";
  s.token = "ab/c d";
  return s;
}
