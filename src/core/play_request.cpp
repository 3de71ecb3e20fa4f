// play: store the preferences, check the session, start the game and maybe close the launcher.
#include "commands.h"

namespace commands {
response play(app&, requestParams&) { return unknownCommand(); }
}  // namespace commands
