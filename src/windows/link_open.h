// Opening a web address with the player's default handler.
#pragma once

#include <string>

namespace win {

// Does not wait for the browser; a failure is ignored.
void openLink(const std::string& address);

}  // namespace win
