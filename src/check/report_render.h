// A check's report as people read it (one line per step, its details indented under it, a last
// line with the outcome) and as tools read it (JSON).
#pragma once

#include <string>

#include "check_report.h"

namespace check {

std::string renderText(const report& r);
std::string renderJson(const report& r);

}  // namespace check
