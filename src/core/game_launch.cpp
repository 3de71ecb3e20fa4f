#include "game_launch.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform.h"
#include "unicode_space.h"

namespace launch {

namespace {

constexpr double kBaseWidth = 1400, kBaseHeight = 800;
constexpr double kMarginWidth = 24, kMarginHeight = 48;
constexpr double kMinWidth = 640, kMinHeight = 400;

// Beyond this the log is not read for its last lines: a player that ends before its window has
// written far less, and the launcher must not take in an unbounded file.
constexpr std::size_t kLogReadLimit = 64u << 20;

const char* const kExitedEarly = "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi ";

// The exit result of one player, handed from its waiting thread to the watch. One slot: the
// waiting thread can always deliver and end, also long after the watch has returned.
struct exitMailbox {
  std::mutex mu;
  std::condition_variable cv;
  bool full = false;
  std::optional<uint32_t> code;
};

}  // namespace

workAreaInfo scaledWorkArea(int32_t widthPx, int32_t heightPx, int dpi) {
  double s = dpi / 96.0;
  return {widthPx / s, heightPx / s, s};
}

gameWindowSize gameWindowFor(const workAreaInfo& area) {
  double s = area.scale < 1 ? 1 : area.scale;
  // NaN fails these tests too, and falls back.
  if (!(area.width > 0) || !(area.height > 0)) return {};
  double W = std::floor((area.width - kMarginWidth) * s);
  double H = std::floor((area.height - kMarginHeight) * s);
  double k = std::floor(std::min(W / kBaseWidth, H / kBaseHeight));
  if (k >= 1) {
    // Only a nonsensical work area reaches the cap; it keeps the conversion to int defined.
    k = std::min(k, std::floor(INT32_MAX / kBaseWidth));
    return {static_cast<int>(k * kBaseWidth), static_cast<int>(k * kBaseHeight), false};
  }
  return {static_cast<int>(std::clamp(W, kMinWidth, kBaseWidth)),
          static_cast<int>(std::clamp(H, kMinHeight, kBaseHeight)), true};
}

std::string escapePathSegment(std::string_view token) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : token) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                std::string_view("-._~$&+:=@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::vector<std::string> ruffleArgs(const session& s, bool fullscreen, const std::string& quality,
                                    const gameWindowSize& size) {
  const serverInfo& i = s.info;
  std::string gamePath = i.Base + i.AssetsPath + "k/" + escapePathSegment(s.token) + "/";
  std::vector<std::string> args = {
      "--tcp-connections",
      "allow",
      "--load-behavior",
      "streaming",
      "--quality",
      quality,
      "--no-gui",
      "--width",
      std::to_string(size.width),
      "--height",
      std::to_string(size.height),
      "--scale",
      fullscreen || !size.shrunk ? "show-all" : "no-scale",
      "--force-scale",
      "--letterbox",
      "on",
  };
  if (fullscreen) args.push_back("--fullscreen");
  for (std::string p : {
           "-Pserverip=" + i.Host,
           "-Pserverport=" + std::to_string(i.GamePort),
           "-Ppolicyfileport=" + std::to_string(i.PolicyPort),
           "-Pgamepath=" + gamePath,
           "-Prespath=" + gamePath + "Resource/",
           "-Pusername=" + s.username,
           std::string("-Ptime=0"),
           std::string("-Pfcm=0"),
           "-Ptoken=" + s.token,
           std::string("-Psource=NULL"),
           std::string("-Pregdate=0"),
           std::string("-Pservername=Quellmar"),
           std::string("-Pphoneprize=2"),
           std::string("-Pusertype=infinity"),
       })
    args.push_back(std::move(p));
  args.push_back(gamePath + "Game/Client.swf");
  return args;
}

std::string tailText(std::string_view text, std::size_t n) {
  std::string t = unicode::trimSpace(text);
  std::vector<std::string_view> pieces;
  std::string_view rest = t;
  for (;;) {
    auto nl = rest.find('\n');
    pieces.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  std::size_t from = pieces.size() > n ? pieces.size() - n : 0;
  std::string joined;
  for (std::size_t k = from; k < pieces.size(); ++k) {
    if (k > from) joined += '\n';
    joined += pieces[k];
  }
  return unicode::trimSpace(joined);
}

std::string tail(const std::string& path, std::size_t n) {
  auto bytes = platform::readFile(path, kLogReadLimit);
  return bytes ? tailText(*bytes, n) : std::string();
}

outcome<bool> launchGame(const launchOps& ops, const session& s, bool fullscreen,
                         const std::string& quality, watchTiming timing) {
  auto exe = ops.playerProgram();
  if (exe.err) return outcome<bool>::fail(*exe.err);
  auto args = ruffleArgs(s, fullscreen, quality, ops.gameWindow());
  const std::string log = ops.logPath();
  auto started = ops.startPlayer(*exe.value, args, log);
  if (started.err)
    return outcome<bool>::fail(userError("Không mở được Ruffle: " + started.err->text()));
  std::shared_ptr<playerProcess> player = *started.value;
  ops.startHelper(*player);

  auto box = std::make_shared<exitMailbox>();
  bool waiting = platform::startTask([player, box] {
    auto code = player->waitExit();
    std::lock_guard lock(box->mu);
    box->full = true;
    box->code = code;
    box->cv.notify_all();
  });
  if (!waiting) throw std::runtime_error("cannot start the thread that waits for the player");

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto deadline = start + timing.deadline;
  auto nextTick = start + timing.tick;
  std::unique_lock lock(box->mu);
  for (;;) {
    box->cv.wait_until(lock, std::min(nextTick, deadline), [&] { return box->full; });
    if (box->full) {
      std::string msg = kExitedEarly + std::to_string(box->code.value_or(0)) + ").";
      lock.unlock();
      std::string t = player->writesLog() ? tail(log, 3) : std::string();
      if (!t.empty()) msg += "\n" + t;
      return outcome<bool>::fail(userError(std::move(msg)));
    }
    auto now = clock::now();
    if (now >= deadline) return outcome<bool>::ok(false);
    if (now < nextTick) continue;  // woken early
    lock.unlock();
    bool seen = player->windowShown();
    lock.lock();
    if (seen) return outcome<bool>::ok(true);
    // Ticks missed during a slow check are dropped; at most one waits to be taken.
    now = clock::now();
    nextTick += timing.tick;
    while (nextTick + timing.tick <= now) nextTick += timing.tick;
  }
}

void startCloseTimer(view& w, std::chrono::milliseconds delay) {
  bool started = platform::startTask([&w, delay] {
    std::this_thread::sleep_for(delay);
    w.Dispatch([&w] { w.Terminate(); });
  });
  if (!started) throw std::runtime_error("cannot start the close timer");
}

}  // namespace launch
