// What a command answers, and the script that hands the answer to the page.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "outcome.h"

namespace commands {

// One reply member: a string, a boolean or an integer.
using resultValue = std::variant<std::string, bool, int64_t>;
using result = std::map<std::string, resultValue>;

// A command's answer: its result, or its error. An error may bring members that tell the page
// what to do about it (an expired play's "relogin"); the page sees them beside "error".
class reply {
 public:
  reply(result r) : members_(std::move(r)) {}
  reply(outcome::error e, result also = {}) : members_(std::move(also)), err_(std::move(e)) {}

  // The error, or null for a result.
  const outcome::error* err() const { return err_ ? &*err_ : nullptr; }
  // The result's members, or those that come with the error.
  const result& members() const { return members_; }

  bool operator==(const reply&) const = default;

 private:
  result members_;
  std::optional<outcome::error> err_;
};

// "window.__qlm(<n>,<reply object>)": the script that hands a reply to the page. The object holds
// every member and, for an error, "error" with its message; strings that are not UTF-8 have the
// bad bytes replaced, and nothing in it can end a script element or a script line.
std::string replyScript(int64_t n, const reply& r);

}  // namespace commands
