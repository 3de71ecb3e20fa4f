// The player's log as the launcher reads it, on arbitrary bytes: never a crash, never a control
// character in what reaches the player's screen, and the same verdict on the movie however the
// log arrives in pieces.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "launch_player_log.h"

using namespace launch;

namespace {
bool plain(const std::string& s) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view log(reinterpret_cast<const char*>(data), size);
  CHECK(plain(exitReason(log, 3)));
  CHECK(plain(tailText(log, 3)));
  playerLogScan whole, pieces;
  bool once = whole.feed(log);
  bool inPieces = false;
  std::size_t chunk = size > 0 ? 1 + data[0] % 13 : 1;
  for (std::size_t at = 0; at < size; at += chunk) inPieces = pieces.feed(log.substr(at, chunk));
  CHECK(once == inPieces);
  CHECK(whole.rendererFailed() == pieces.rendererFailed());
  CHECK(whole.failure().has_value() == pieces.failure().has_value());
  if (whole.failure()) CHECK(whole.failure()->httpStatus == pieces.failure()->httpStatus);
  return 0;
}
