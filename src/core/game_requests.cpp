// status and login: the requests that reach the game server.
#include "commands.h"

namespace commands {
response status(app&, requestParams&) { return unknownCommand(); }
response login(app&, requestParams&) { return unknownCommand(); }
}  // namespace commands
