// The two records the racing writers save: of very different lengths, so that a file holding a
// part of one, or one over the other, matches neither.
#pragma once

#include <string>

#include "settings.h"

inline settings::config raceRecord(int which) {
  settings::config c;
  if (which == 0) {
    c.Server = std::string(20000, 'a');
    c.Quality = "medium";
  } else {
    c.Server = "b.example:1";
    c.Remember = true;
    c.Username = "player";
    c.Display = "sharp";
  }
  return c;
}
