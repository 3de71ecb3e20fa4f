// play: store the preferences, check the session, start the game and maybe close the launcher.
#include <chrono>

#include "commands.h"
#include "game_launch.h"

namespace {
constexpr std::chrono::seconds kSessionLifetime{39600};
constexpr std::chrono::milliseconds kCloseDelay{1200};
const char* const kRelogin = "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.";
}  // namespace

namespace commands {

response play(app& a, requestParams& p) {
  sessionRef s = preferenceUpdate(a, p);
  if (!s || a.sys.now() - s->at > kSessionLifetime) {
    {
      std::lock_guard lock(a.mu);
      // Only the session found expired goes: a login that completed meanwhile stays.
      if (a.sess == s) a.sess.reset();
    }
    return {result{{"relogin", true}}, userError(kRelogin)};
  }

  if (!a.sys.launch) return {std::nullopt, error::other("no player launch is set up")};
  // The quality stored by the preference update: a name outside the set became the default.
  auto launched = a.sys.launch(*s, p.Fullscreen, isQuality(p.Quality) ? p.Quality : "best");
  if (launched.err) return {std::nullopt, *launched.err};

  bool shown = *launched.value;
  bool closing = shown && p.CloseOnPlay;
  if (closing && a.w) startCloseTimer(*a.w, kCloseDelay);
  return {result{{"ok", true}, {"shown", shown}, {"closing", closing}}, std::nullopt};
}

}  // namespace commands
