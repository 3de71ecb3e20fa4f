// Reading the player's log: the lines shown to the player when it ends early, and the sign that
// its movie could not be loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launch {

// Where the player's output goes: "ruffle.log" in the settings folder; empty without one.
std::string playerLogPath();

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

// Whether a line of the log says that the player could not create its renderer on this machine
// with the graphics backend it tried (no adapter, no device, no surface). Ruffle then either
// panics with "GUI controller should be created: <error>" (desktop/src/app.rs:494-502, from
// nightly-2024-10-10 to v0.5.0 and head f3a1263e), shows its crash box and aborts, or, before
// that, writes the error and returns it from main (the two messages of desktop/src/gui/
// controller.rs select_wgpu_backend and render/wgpu/src/backend.rs request_adapter_and_device).
bool isRendererFailure(std::string_view line);

// Follows a log as it grows, looking for what the launcher acts on: the movie's failure, and the
// renderer that could not be created.
class playerLogScan {
 public:
  // Feeds the next bytes of the log; true once something the launcher acts on has been seen.
  bool feed(std::string_view bytes);
  const std::optional<movieFailure>& failure() const { return failure_; }
  bool rendererFailed() const { return rendererFailed_; }

 private:
  bool found() const { return failure_ || rendererFailed_; }
  std::string partial_;  // the line not yet ended
  std::optional<movieFailure> failure_;
  bool rendererFailed_ = false;
};

// Reads what the log at `path` has gained since the last call into the scan, a bounded piece at a
// time.
class logFollower {
 public:
  explicit logFollower(std::string path) : path_(std::move(path)) {}
  // True once the log says something the launcher acts on.
  bool readOn();
  // True once the movie's failure is in the log.
  bool movieFailed() { return readOn() && scan_.failure().has_value(); }
  const std::optional<movieFailure>& failure() const { return scan_.failure(); }
  bool rendererFailed() const { return scan_.rendererFailed(); }

 private:
  std::string path_;
  std::uint64_t offset_ = 0;
  playerLogScan scan_;
};

}  // namespace launch
