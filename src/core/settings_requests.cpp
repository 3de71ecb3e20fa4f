// init, prefs, logout and open: the requests about the settings and the page's surroundings.
#include "commands.h"

namespace commands {
response init(app&, requestParams&) { return unknownCommand(); }
response prefs(app&, requestParams&) { return unknownCommand(); }
response logout(app&, requestParams&) { return unknownCommand(); }
response open(app&, requestParams&) { return unknownCommand(); }
}  // namespace commands
