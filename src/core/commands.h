// The commands the page can call, selected by method name.
#pragma once

#include <string>

#include "bridge.h"

using command = response (*)(app&, requestParams&);

// The command for a method name (compared byte for byte), or nullptr.
command findCommand(const std::string& method);

namespace commands {
// Settings requests.
response init(app& a, requestParams& p);
response prefs(app& a, requestParams& p);
response logout(app& a, requestParams& p);
response open(app& a, requestParams& p);
// Game server and game.
response status(app& a, requestParams& p);
response login(app& a, requestParams& p);
response play(app& a, requestParams& p);
}  // namespace commands

// Stores the four game preferences of a prefs or play call, saves them, and gives the session
// read in the same locked section.
sessionRef preferenceUpdate(app& a, const requestParams& p);

// The answer to a method that is not (yet) a command.
response unknownCommand();
