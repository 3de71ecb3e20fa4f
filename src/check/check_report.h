// What a check of a game server found: one step for each stage of the launcher's road, each with
// its verdict, the reason in the launcher's language, and its facts for tools.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace check {

enum class verdict { ok, warn, fail, skip };

// "OK", "WARN", "FAIL" or "SKIP".
const char* verdictLabel(verdict v);

struct step {
  std::string id;     // stable name for tools: "address", "status", "login", ...
  std::string title;  // what the step looks at, for people
  verdict result = verdict::ok;
  std::string message;               // the reason, one line
  std::vector<std::string> details;  // further lines under it in the text report
  nlohmann::ordered_json facts = nlohmann::ordered_json::object();
};

// The program's exit codes.
inline constexpr int kExitPlayable = 0;    // a player can log in and play
inline constexpr int kExitFailed = 1;      // a step failed
inline constexpr int kExitUsage = 2;       // the command line was wrong
inline constexpr int kExitIncomplete = 3;  // nothing failed, but steps were skipped

struct report {
  std::string typed;    // the address as given
  std::string account;  // as given; empty when none was
  std::vector<step> steps;

  const step* find(std::string_view id) const;
  int exitCode() const;
};

}  // namespace check
