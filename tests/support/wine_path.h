// Windows tests only: a Linux path of the build as a program under Wine sees it, through the Z:
// drive that Wine maps to the Linux root.
#pragma once

#include <string>
#include <string_view>

#include "strconv.h"

inline std::wstring winePath(std::string_view linuxPath) {
  std::wstring p = win::widen(linuxPath);
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return !p.empty() && p[0] == L'\\' ? L"Z:" + p : p;
}
