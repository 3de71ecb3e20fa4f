// The two records the racing writers save: of very different lengths, so that a file holding a
// part of one, or one over the other, matches neither.
#pragma once

#include <string>

#include "settings.h"

inline settings::record raceRecord(int which) {
  settings::record c;
  if (which == 0) {
    c.server = std::string(20000, 'a');
    c.quality = "medium";
  } else {
    c.server = "b.example:1";
    c.remember = true;
    c.username = "player";
    c.display = "sharp";
  }
  return c;
}
