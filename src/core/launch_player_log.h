// Reading the player's log: the lines shown to the player when it ends early, and the sign that
// its movie could not be loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launch {

// The text without terminal escape sequences (the player colours its log whether or not it
// writes to a terminal) and without any other control character but the line feed; a tab
// becomes a space.
std::string plainText(std::string_view text);

// The last n lines of a string, plain and trimmed; the last n lines of a file, or empty when it
// cannot be read.
std::string tailText(std::string_view text, std::size_t n);
std::string tail(const std::string& path, std::size_t n);

// What to show of the log of a player that ended early: the lines that say why. When the player
// rejected its command line, its report starts at an "error:" line and ends with the usage, which
// says nothing of the cause: the report without the usage and blank lines. Otherwise the last n
// lines, as `tailText`.
std::string exitReason(std::string_view log, std::size_t n);

// The player logs "Async error: <reason>" when fetching or reading its movie fails; it then shows
// no window and never ends by itself.
struct movieFailure {
  std::optional<int> httpStatus;  // when the server answered with an error status
};

// Follows a log as it grows, looking for the movie's failure.
class movieFailureScan {
 public:
  // Feeds the next bytes of the log; true once a failure line has been seen.
  bool feed(std::string_view bytes);
  const std::optional<movieFailure>& failure() const { return failure_; }

 private:
  std::string partial_;  // the line not yet ended
  std::optional<movieFailure> failure_;
};

// Reads what the log at `path` has gained since the last call into the scan, a bounded piece at a
// time.
class logFollower {
 public:
  explicit logFollower(std::string path) : path_(std::move(path)) {}
  // True once the movie's failure is in the log.
  bool movieFailed();
  const std::optional<movieFailure>& failure() const { return scan_.failure(); }

 private:
  std::string path_;
  std::uint64_t offset_ = 0;
  movieFailureScan scan_;
};

}  // namespace launch
