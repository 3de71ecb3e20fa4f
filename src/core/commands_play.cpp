// play: store the preferences, check the session, start the game and maybe close the launcher.
#include <chrono>

#include "commands.h"
#include "launch_close_timer.h"
#include "launch_watch.h"

namespace commands {

namespace {
// 39600 seconds are 11 hours, counted on the steady clock from the login, so setting the system
// time does not shift it.
constexpr std::chrono::seconds kSessionLifetime{39600};
constexpr std::chrono::milliseconds kCloseDelay{1200};
const char* const kRelogin = "Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.";
}  // namespace

commands::reply play(launcher& l, callParams& p) {
  const settings::record stored = storePreferences(l, p);
  session::ref s = l.sess.get();
  if (!s || l.sys.now() - s->at > kSessionLifetime) {
    l.sess.clearIf(s);
    return reply(outcome::error::user(kRelogin), {{"relogin", true}});
  }

  // Takes the options from the stored record, not from p: storePreferences has already swapped an
  // unknown quality for the default.
  auto launched =
      launchGame(l.sys.launch, l.players, *s, stored.fullscreen, stored.quality, l.sys.watch);
  if (launched.err) return *launched.err;

  bool shown = *launched.value;
  // The timer starts only once a window has shown, so a launch that reached its deadline unseen
  // keeps the launcher open.
  bool closing = shown && stored.closeOnPlay && l.sys.page &&
                 launch::startCloseTimer(*l.sys.page, kCloseDelay);
  return result{{"ok", true}, {"shown", shown}, {"closing", closing}};
}

}  // namespace commands
