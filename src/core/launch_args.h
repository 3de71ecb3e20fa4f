// The player's command line: its options, the game's parameters and the movie's address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "launch_window_size.h"
#include "session.h"

namespace launch {

// The token as one URL path segment: letters, digits and "-._~$&+:=@" kept, every other byte
// as %XX with upper-case hex.
std::string escapePathSegment(std::string_view token);

// The player's argument list: 31 arguments in a window, 32 in full screen.
std::vector<std::string> ruffleArgs(const session::login& s, bool fullscreen,
                                    const std::string& quality, const gameWindowSize& size);

}  // namespace launch
