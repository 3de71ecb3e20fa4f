/*
 * Recognises the game-window command line and reads its process id with a strict decimal parser
 * that rejects stray characters and overflow.
 */
#include "process_mode.h"

#include <limits>

std::optional<int64_t> parseDecimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate as a negative number: its range includes the most negative 64-bit value.
  int64_t v = 0;
  constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // Checked before multiplying: after 922337203685477580 a digit 8 still fits, a 9 does not.
    if (v < (lowest + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (negative) return v;
  if (v == lowest) return std::nullopt;
  return -v;
}

modeChoice chooseMode(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "--game-window") return {};
  std::optional<int64_t> pid = parseDecimal(args[2]);
  // The mode is chosen even when the id is malformed or not positive; the id is then 0.
  return {true, pid && *pid > 0 ? *pid : 0};
}
