// status, login and play: the requests that reach the game server or start the game.
#include "commands.h"

namespace commands {
response status(app&, requestParams&) { return unknownCommand(); }
response login(app&, requestParams&) { return unknownCommand(); }
response play(app&, requestParams&) { return unknownCommand(); }
}  // namespace commands
