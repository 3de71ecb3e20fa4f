// play: store the preferences, check the session, start the game and maybe close the launcher.
#include <chrono>

#include "commands.h"
#include "launch_close_timer.h"
#include "launch_watch.h"

namespace commands {

namespace {
// 11 hours; a session exactly this old still passes, since the check is for more.
constexpr std::chrono::seconds kSessionLifetime{39600};
constexpr std::chrono::milliseconds kCloseDelay{1200};
const char* const kRelogin = "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.";
}  // namespace

commandReply play(launcher& l, callParams& p) {
  // Comes before the session check, so an expired session does not keep the preferences from being
  // handled.
  const settings::config stored = storePreferences(l, p);
  sessionRef s = l.sess.get();
  if (!s || l.sys.now() - s->at > kSessionLifetime) {
    l.sess.clearIf(s);
    // Carries a result and an error together, so the page gets the "relogin" flag as well as the
    // text.
    return {result{{"relogin", true}}, userError(kRelogin)};
  }

  auto launched =
      launchGame(l.sys.launch, l.players, *s, stored.Fullscreen, stored.Quality, l.sys.watch);
  if (launched.err) return {std::nullopt, *launched.err};

  bool shown = *launched.value;
  // The timer is started last, only when the other conditions hold, and "closing" reports whether
  // it started.
  bool closing = shown && stored.CloseOnPlay && l.sys.page &&
                 launch::startCloseTimer(*l.sys.page, kCloseDelay);
  return {result{{"ok", true}, {"shown", shown}, {"closing", closing}}, std::nullopt};
}

}  // namespace commands
