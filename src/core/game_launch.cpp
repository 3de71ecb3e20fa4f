#include "game_launch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "page_host.h"
#include "platform.h"

namespace launch {

namespace {

constexpr double kBaseWidth = 1400, kBaseHeight = 800;
constexpr double kMarginWidth = 24, kMarginHeight = 48;
constexpr double kMinWidth = 640, kMinHeight = 400;

const char* const kExitedEarly = "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi ";
const char* const kMovieNotLoaded = "Không tải được dữ liệu game (Client.swf) từ máy chủ";
const char* const kMovieNotLoadedAdvice =
    ". Hãy kiểm tra kết nối mạng rồi bấm CHƠI NGAY lần nữa; nếu vẫn lỗi, hãy báo cho quản trị "
    "viên máy chủ.";

}  // namespace

// One started player as the launcher follows it. Its exit result is handed from the waiting
// thread through a slot of its own: that thread can always deliver and end, also long after the
// watch has returned.
struct startedPlayer {
  std::shared_ptr<playerProcess> process;
  std::atomic<bool> seen{false};  // a game window of it has been on screen
  std::mutex mu;
  std::condition_variable cv;
  bool ended = false;
  std::optional<uint32_t> code;
};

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

void startedPlayers::add(const std::shared_ptr<startedPlayer>& p) {
  std::lock_guard lock(mu_);
  std::erase_if(players_, [](const std::weak_ptr<startedPlayer>& w) { return w.expired(); });
  players_.push_back(p);
}

void startedPlayers::endUnseen() {
  std::vector<std::shared_ptr<startedPlayer>> unseen;
  {
    std::lock_guard lock(mu_);
    for (const auto& w : players_)
      if (auto p = w.lock(); p && !p->seen) unseen.push_back(std::move(p));
  }
  for (const auto& p : unseen) {
    {
      std::lock_guard lock(p->mu);
      if (p->ended) continue;
    }
    p->process->terminate();
  }
}

namespace {

std::string movieNotLoaded(const movieFailure& f) {
  std::string status = f.httpStatus ? " (lỗi HTTP " + std::to_string(*f.httpStatus) + ")" : "";
  return kMovieNotLoaded + status + kMovieNotLoadedAdvice;
}

enum class sight { nothing, window, failure };

// One look at a player not seen yet: its window first, then its log. A player whose log says its
// movie could not be loaded is ended.
sight lookAt(startedPlayer& p, logFollower* log) {
  if (p.process->windowShown()) {
    p.seen = true;
    return sight::window;
  }
  if (log && log->movieFailed()) {
    p.process->terminate();
    return sight::failure;
  }
  return sight::nothing;
}

// After the watch's deadline: looks at the player now and then until it shows a window or ends,
// and ends it once its log says the movie could not be loaded, as it would otherwise stay unseen
// until the player logs out.
void follow(std::shared_ptr<startedPlayer> p, std::shared_ptr<logFollower> log,
            std::chrono::milliseconds every) {
  bool started = platform::startTask([p, log, every] {
    for (;;) {
      {
        std::unique_lock lock(p->mu);
        if (p->cv.wait_for(lock, every, [&] { return p->ended; })) return;
      }
      if (lookAt(*p, log.get()) != sight::nothing) return;
    }
  });
  if (!started) throw std::runtime_error("cannot start the thread that follows the player");
}

}  // namespace

outcome<bool> launchGame(const launchOps& ops, const session& s, bool fullscreen,
                         const std::string& quality, watchTiming timing) {
  startedPlayers none;
  return launchGame(ops, none, s, fullscreen, quality, timing);
}

outcome<bool> launchGame(const launchOps& ops, startedPlayers& earlier, const session& s,
                         bool fullscreen, const std::string& quality, watchTiming timing) {
  auto exe = ops.playerProgram();
  if (exe.err) return outcome<bool>::fail(*exe.err);
  auto args = ruffleArgs(s, fullscreen, quality, ops.gameWindow());
  const std::string logPath = ops.logPath();
  earlier.endUnseen();
  auto started = ops.startPlayer(*exe.value, args, logPath);
  if (started.err)
    return outcome<bool>::fail(userError("Không mở được Ruffle: " + started.err->text()));
  auto p = std::make_shared<startedPlayer>();
  p->process = *started.value;
  ops.startHelper(*p->process);
  earlier.add(p);
  // Only this player's own output can say that its movie failed.
  auto log = p->process->writesLog() ? std::make_shared<logFollower>(logPath) : nullptr;

  bool waiting = platform::startTask([p] {
    auto code = p->process->waitExit();
    std::lock_guard lock(p->mu);
    p->ended = true;
    p->code = code;
    p->cv.notify_all();
  });
  if (!waiting) throw std::runtime_error("cannot start the thread that waits for the player");

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto deadline = start + timing.deadline;
  auto nextTick = start + timing.tick;
  std::unique_lock lock(p->mu);
  for (;;) {
    p->cv.wait_until(lock, std::min(nextTick, deadline), [&] { return p->ended; });
    if (p->ended) {
      std::string msg = kExitedEarly + std::to_string(p->code.value_or(0)) + ").";
      lock.unlock();
      std::string t = log ? tail(logPath, 3) : std::string();
      if (!t.empty()) msg += "\n" + t;
      return outcome<bool>::fail(userError(std::move(msg)));
    }
    auto now = clock::now();
    if (now >= deadline) {
      lock.unlock();
      follow(p, log, timing.follow);
      return outcome<bool>::ok(false);
    }
    if (now < nextTick) continue;  // woken early
    lock.unlock();
    sight seen = lookAt(*p, log.get());
    lock.lock();
    if (seen == sight::window) return outcome<bool>::ok(true);
    if (seen == sight::failure)
      return outcome<bool>::fail(userError(movieNotLoaded(*log->failure())));
    // Ticks missed during a slow check are dropped; at most one waits to be taken.
    now = clock::now();
    nextTick += timing.tick;
    while (nextTick + timing.tick <= now) nextTick += timing.tick;
  }
}

void startCloseTimer(page::host& h, std::chrono::milliseconds delay) {
  bool started = platform::startTask([&h, delay] {
    std::this_thread::sleep_for(delay);
    h.dispatch([&h] { h.quit(); });
  });
  if (!started) throw std::runtime_error("cannot start the close timer");
}

}  // namespace launch
