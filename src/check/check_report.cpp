/*
 * Turns verdicts into labels, looks steps up by id and folds a report's verdicts into one exit
 * code.
 */
#include "check_report.h"

#include <algorithm>

namespace check {

const char* verdictLabel(verdict v) {
  switch (v) {
    case verdict::ok:
      return "OK";
    case verdict::warn:
      return "WARN";
    case verdict::fail:
      return "FAIL";
    case verdict::skip:
      return "SKIP";
  }
  return "?";
}

const step* report::find(std::string_view id) const {
  auto it = std::find_if(steps.begin(), steps.end(), [&](const step& s) { return s.id == id; });
  return it == steps.end() ? nullptr : &*it;
}

int report::exitCode() const {
  auto has = [&](verdict v) {
    return std::any_of(steps.begin(), steps.end(), [&](const step& s) { return s.result == v; });
  };
  // A failure outranks a skip: ok, skip, fail gives 1, not 3. Warnings alone, or no steps, give 0.
  if (has(verdict::fail)) return kExitFailed;
  if (has(verdict::skip)) return kExitIncomplete;
  return kExitPlayable;
}

}  // namespace check
