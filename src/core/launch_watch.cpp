#include "launch_watch.h"

#include <algorithm>
#include <stdexcept>

#include "launch_args.h"
#include "launch_player_log.h"
#include "platform.h"

namespace launch {

namespace {

const char* const kExitedEarly = "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi ";
const char* const kMovieNotLoaded = "Không tải được dữ liệu game (Client.swf) từ máy chủ";
const char* const kMovieNotLoadedAdvice =
    ". Hãy kiểm tra kết nối mạng rồi bấm CHƠI NGAY lần nữa; nếu vẫn lỗi, hãy báo cho quản trị "
    "viên máy chủ.";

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
            std::chrono::milliseconds every, std::shared_ptr<watchClock> clock) {
  bool started = platform::startTask([p, log, every, clock] {
    for (;;) {
      {
        std::unique_lock lock(p->mu);
        clock->waitUntil(lock, p->cv, clock->now() + every, [&] { return p->ended; });
        if (p->ended) return;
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
  auto args = ruffleArgs(s, fullscreen, quality, gameWindowFor(ops.workArea()));
  const std::string logPath = ops.logPath();
  earlier.endUnseen();
  auto started = ops.startPlayer(*exe.value, args, logPath);
  if (started.err)
    return outcome<bool>::fail(userError("Không mở được Ruffle: " + started.err->text()));
  auto p = std::make_shared<startedPlayer>();
  p->process = *started.value;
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

  watchClock& clock = *timing.clock;
  const auto start = clock.now();
  const auto deadline = start + timing.deadline;
  auto nextTick = start + timing.tick;
  std::unique_lock lock(p->mu);
  for (;;) {
    clock.waitUntil(lock, p->cv, std::min(nextTick, deadline), [&] { return p->ended; });
    if (p->ended) {
      std::string msg = kExitedEarly + std::to_string(p->code.value_or(0)) + ").";
      lock.unlock();
      std::string t = log ? tail(logPath, 3) : std::string();
      if (!t.empty()) msg += "\n" + t;
      return outcome<bool>::fail(userError(std::move(msg)));
    }
    auto now = clock.now();
    if (now >= deadline) {
      lock.unlock();
      follow(p, log, timing.follow, timing.clock);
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
    now = clock.now();
    nextTick += timing.tick;
    while (nextTick + timing.tick <= now) nextTick += timing.tick;
  }
}

}  // namespace launch
