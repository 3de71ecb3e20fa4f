// What a command answers, and the script that hands the answer to the page.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "error.h"

// One reply member: a string, a boolean or an integer.
using resultValue = std::variant<std::string, bool, int64_t>;
using result = std::map<std::string, resultValue>;

// What a command gives back: a result or none, and an error or none (both only for an expired
// play).
struct commandReply {
  std::optional<result> res;
  std::optional<error> err;
};

// "window.__qlm(<n>,<reply object>)": the script that hands a reply to the page. The object holds
// every result member and, for an error, "error" with its message; strings that are not UTF-8 have
// the bad bytes replaced, and nothing in it can end a script element or a script line.
std::string replyScript(int64_t n, const commandReply& r);
