// The status line the launcher's page shows for a server (its pill), as the page's script writes
// it from a status reply: name (or "Quellmar"), the state's label (or the state as sent) and the
// players online.
#pragma once

#include <string>

#include "session.h"

namespace check {

std::string pageStatusLine(const server::info& s);

}  // namespace check
