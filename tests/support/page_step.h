// One thing a test page's script does, whichever browser runs it.
#pragma once

#include <string>

// Posts a message (JSON) to the host, starts a navigation to an address, or waits until the host
// has evaluated a script that begins with the text (before the wait began counts too: replies
// come from the commands' own threads, in any order).
struct pageStep {
  enum kind { post, navigate, await } what;
  std::string text;
};
