#include "launch_watch.h"

#include <algorithm>

#include "launch_args.h"
#include "launch_graphics.h"
#include "launch_player_log.h"
#include "platform.h"

namespace launch {

namespace {

const char* const kExitedEarly = "Ruffle đã thoát trước khi mở cửa sổ game (mã lỗi ";
const char* const kMovieNotLoaded = "Không tải được dữ liệu game (Client.swf) từ máy chủ";
const char* const kMovieNotLoadedAdvice =
    ". Hãy kiểm tra kết nối mạng rồi bấm CHƠI NGAY lần nữa; nếu vẫn lỗi, hãy báo cho quản trị "
    "viên máy chủ.";

const char* const kNoGraphics =
    "Máy tính này không vẽ được game: Ruffle không dùng được card đồ họa theo cách vẽ nào (đã "
    "thử: ";
const char* const kNoGraphicsAdvice =
    "). Hãy cập nhật driver card đồ họa rồi bấm CHƠI NGAY lần nữa. Game không chạy được khi điều "
    "khiển máy tính từ xa (Remote Desktop) hoặc trong máy ảo.";

std::string noGraphics(const std::vector<std::string>& tried) {
  std::string list;
  for (const std::string& b : tried)
    list += (list.empty() ? "" : ", ") + (b == kDefaultBackend ? std::string("mặc định") : b);
  return kNoGraphics + list + kNoGraphicsAdvice;
}

std::string movieNotLoaded(const movieFailure& f) {
  std::string status = f.httpStatus ? " (lỗi HTTP " + std::to_string(*f.httpStatus) + ")" : "";
  return kMovieNotLoaded + status + kMovieNotLoadedAdvice;
}

enum class sight { nothing, window, failure, noRenderer };

// One look at a player not seen yet: its window first, then its log. A player whose log says its
// movie could not be loaded, or that it could not create its renderer, is ended: it would stay
// unseen, or show its crash box.
sight lookAt(startedPlayer& p, logFollower* log) {
  if (p.process->windowShown()) {
    p.seen = true;
    return sight::window;
  }
  if (log && log->readOn()) {
    p.process->terminate();
    return log->rendererFailed() ? sight::noRenderer : sight::failure;
  }
  return sight::nothing;
}

// After the watch's deadline: looks at the player now and then until it shows a window or ends,
// and ends it once its log says the movie could not be loaded, as it would otherwise stay unseen
// until the player logs out.
outcome::of<void> follow(std::shared_ptr<startedPlayer> p, std::shared_ptr<logFollower> log,
                         std::chrono::milliseconds every, std::shared_ptr<watchClock> clock) {
  auto started = platform::startTask([p, log, every, clock] {
    for (;;) {
      {
        std::unique_lock lock(p->mu);
        clock->waitUntil(lock, p->cv, clock->now() + every, [&] { return p->ended; });
        if (p->ended) return;
      }
      if (lookAt(*p, log.get()) != sight::nothing) return;
    }
  });
  if (!started) return outcome::error::other("cannot start the thread that follows the player");
  return {};
}

}  // namespace

outcome::of<bool> launchGame(const launch::ops& ops, const session::login& s, bool fullscreen,
                             const std::string& quality, watchTiming timing) {
  startedPlayers none;
  return launchGame(ops, none, s, fullscreen, quality, timing);
}

namespace {

// How one start of the player went.
struct attempt {
  enum { shown, notSeen, noRenderer, failed } what;
  std::optional<outcome::error> err;  // for failed
};

attempt startAndWatch(const launch::ops& ops, startedPlayers& earlier, const std::string& exe,
                      const std::vector<std::string>& args, const std::string& logPath,
                      const watchTiming& timing) {
  earlier.endUnseen();
  // The branding helper is the launcher itself, in helper mode.
  auto started = ops.startPlayer(exe, args, logPath, platform::selfProgram());
  if (started.err)
    return {attempt::failed, outcome::error::user("Không mở được Ruffle: " + started.err->text())};
  auto p = std::make_shared<startedPlayer>();
  p->process = *started.value;
  earlier.add(p);
  // Only this player's own output can say that its movie failed.
  auto log = p->process->writesLog() ? std::make_shared<logFollower>(logPath) : nullptr;

  auto waiting = platform::startTask([p] {
    auto code = p->process->waitExit();
    std::lock_guard lock(p->mu);
    p->ended = true;
    p->code = code;
    p->cv.notify_all();
  });
  if (!waiting) {
    // Unwatched, it could stay unseen for good.
    p->process->terminate();
    return {attempt::failed,
            outcome::error::other("cannot start the thread that waits for the player")};
  }

  // A player that could not draw is started again with another backend: the next one must not
  // meet it still running, nor its crash box still on screen.
  auto ended = [&] {
    std::unique_lock lock(p->mu);
    p->cv.wait_for(lock, std::chrono::seconds(2), [&] { return p->ended; });
    return attempt{attempt::noRenderer, std::nullopt};
  };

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
      if (log && log->readOn() && log->rendererFailed()) return {attempt::noRenderer, {}};
      std::string t = log ? tail(logPath, 3) : std::string();
      if (!t.empty()) msg += "\n" + t;
      return {attempt::failed, outcome::error::user(std::move(msg))};
    }
    auto now = clock.now();
    if (now >= deadline) {
      lock.unlock();
      if (auto following = follow(p, log, timing.follow, timing.clock); !following) {
        p->process->terminate();
        return {attempt::failed, following.err};
      }
      return {attempt::notSeen, {}};
    }
    if (now < nextTick) continue;  // woken early
    lock.unlock();
    sight seen = lookAt(*p, log.get());
    if (seen == sight::noRenderer) return ended();
    lock.lock();
    if (seen == sight::window) return {attempt::shown, {}};
    if (seen == sight::failure)
      return {attempt::failed, outcome::error::user(movieNotLoaded(*log->failure()))};
    // Ticks missed during a slow check are dropped; at most one waits to be taken.
    now = clock.now();
    nextTick += timing.tick;
    while (nextTick + timing.tick <= now) nextTick += timing.tick;
  }
}

}  // namespace

outcome::of<bool> launchGame(const launch::ops& ops, startedPlayers& earlier,
                             const session::login& s, bool fullscreen, const std::string& quality,
                             watchTiming timing) {
  auto exe = ops.playerProgram();
  if (exe.err) return *exe.err;
  auto args = ruffleArgs(s, fullscreen, quality, gameWindowFor(ops.workArea()));
  const std::string logPath = ops.logPath();
  const std::string memory = ops.graphicsMemoryPath ? ops.graphicsMemoryPath() : std::string();
  const std::string remembered = rememberedBackend(memory, ops.graphicsBackends);
  graphicsChoice backend(ops.graphicsBackends, remembered);
  std::vector<std::string> tried;
  for (;;) {
    tried.push_back(backend.current());
    attempt a = startAndWatch(ops, earlier, *exe.value, withBackend(args, backend.current()),
                              logPath, timing);
    switch (a.what) {
      case attempt::shown:
        // It draws: the next play starts with it, and no box shows on the way.
        if (backend.current() != remembered) rememberBackend(memory, backend.current());
        return outcome::of<bool>::ok(true);
      case attempt::notSeen:
        return outcome::of<bool>::ok(false);
      case attempt::failed:
        return *a.err;
      case attempt::noRenderer:
        if (!backend.next()) return outcome::error::user(noGraphics(tried));
        break;
    }
  }
}

}  // namespace launch
