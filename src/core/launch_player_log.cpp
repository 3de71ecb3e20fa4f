#include "launch_player_log.h"

#include <vector>

#include "platform.h"
#include "settings.h"
#include "unicode_space.h"

namespace launch {

namespace {

// Beyond this the log is not read for its last lines: a player that ends before its window has
// written far less, and the launcher must not take in an unbounded file.
constexpr std::size_t kLogReadLimit = 64u << 20;
// What one look at a growing log reads at most, and the longest line it keeps waiting for its end.
constexpr std::size_t kFollowChunk = 1u << 20;
constexpr std::size_t kLongestLine = 64u << 10;

constexpr std::string_view kAsyncError = "Async error: ";
constexpr std::string_view kHttpNotOk = "HTTP Status is not OK:";

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    auto nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

std::string joinLines(const std::vector<std::string_view>& lines, std::size_t from) {
  std::string joined;
  for (std::size_t k = from; k < lines.size(); ++k) {
    if (k > from) joined += '\n';
    joined += lines[k];
  }
  return joined;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The three digits after "status: " in the player's report of an HTTP error.
std::optional<int> httpStatusIn(std::string_view reason) {
  if (reason.find(kHttpNotOk) == std::string_view::npos) return std::nullopt;
  auto at = reason.find(" status: ");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = reason.substr(at + 9, 3);
  if (digits.size() != 3) return std::nullopt;
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::string plainText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        // A control sequence: parameter and intermediate bytes up to one final byte.
        i += 2;
        while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
      } else if (i + 1 < text.size() && text[i + 1] == ']') {
        // An operating-system command, ended by BEL or ESC "\".
        i += 2;
        while (i < text.size() && text[i] != '\a' && text[i] != 0x1b) ++i;
        if (i + 1 < text.size() && text[i] == 0x1b && text[i + 1] == '\\') ++i;
      } else {
        // Any other escape: intermediate bytes, then one final byte.
        ++i;
        while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2f) ++i;
      }
      continue;
    }
    if (c == '\n') {
      out += '\n';
    } else if (c == '\t') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7f) {
      continue;
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      ++i;  // U+0080..U+009F, the C1 controls
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string tailText(std::string_view text, std::size_t n) {
  std::string t = unicode::trimSpace(plainText(text));
  auto pieces = splitLines(t);
  std::size_t from = pieces.size() > n ? pieces.size() - n : 0;
  return unicode::trimSpace(joinLines(pieces, from));
}

std::string playerLogPath() {
  return settings::fileIn("ruffle.log");
}

std::string tail(const std::string& path, std::size_t n) {
  auto bytes = platform::readFile(path, kLogReadLimit);
  return bytes ? exitReason(*bytes.value, n) : std::string();
}

std::string exitReason(std::string_view log, std::size_t n) {
  std::string plain = plainText(log);
  auto lines = splitLines(plain);
  std::size_t error = lines.size();
  for (std::size_t k = lines.size(); k-- > 0;)
    if (startsWith(lines[k], "error: ")) {
      error = k;
      break;
    }
  if (error == lines.size()) return tailText(plain, n);
  std::vector<std::string> kept;
  for (std::size_t k = error; k < lines.size() && kept.size() < n; ++k) {
    if (startsWith(lines[k], "Usage: ")) break;
    std::string line = unicode::trimSpace(lines[k]);
    if (!line.empty()) kept.push_back(std::move(line));
  }
  std::string out;
  for (const std::string& line : kept) out += (out.empty() ? "" : "\n") + line;
  return out;
}

bool isRendererFailure(std::string_view line) {
  if (line.find("GUI controller should be created: ") != std::string_view::npos) return true;
  std::string trimmed = unicode::trimSpace(line);
  std::string_view rest = trimmed;
  // Returned from main, Rust's runtime writes it once more after "Error: ".
  if (startsWith(rest, "Error: ")) rest.remove_prefix(7);
  return startsWith(rest, "No compatible graphics backends of any kind were available") ||
         startsWith(rest,
                    "Ruffle requires hardware acceleration, but no compatible graphics device was "
                    "found");
}

bool playerLogScan::feed(std::string_view bytes) {
  if (found()) return true;
  partial_.append(bytes);
  std::size_t start = 0;
  for (;;) {
    auto nl = partial_.find('\n', start);
    bool overlong = nl == std::string::npos && partial_.size() - start > kLongestLine;
    if (nl == std::string::npos && !overlong) break;
    std::size_t end = nl == std::string::npos ? partial_.size() : nl;
    std::string line = plainText(std::string_view(partial_).substr(start, end - start));
    auto at = line.find(kAsyncError);
    if (at != std::string::npos)
      failure_ = movieFailure{httpStatusIn(std::string_view(line).substr(at + kAsyncError.size()))};
    else if (isRendererFailure(line))
      rendererFailed_ = true;
    if (found()) {
      partial_.clear();
      return true;
    }
    start = end == partial_.size() ? end : end + 1;
  }
  partial_.erase(0, start);
  return false;
}

bool logFollower::readOn() {
  if (scan_.failure() || scan_.rendererFailed()) return true;
  auto bytes = platform::readFileFrom(path_, offset_, kFollowChunk);
  if (!bytes || bytes.value->empty()) return false;
  offset_ += bytes.value->size();
  return scan_.feed(*bytes.value);
}

}  // namespace launch
