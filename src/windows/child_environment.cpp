/*
 * Copies the process's environment into a list of strings and turns such a list, with some
 * variables overridden, into the single block a new process takes. Replacing and sorting share one
 * way of cutting out and comparing names, so both agree on which names are equal.
 */
#include "child_environment.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string_view>

namespace win {

namespace {

// The name of "NAME=value"; a leading '=' belongs to the name, as in "=C:=C:\dir".
std::wstring_view nameOf(std::wstring_view var) {
  return var.substr(0, var.find(L'=', 1));
}

// The system's own order of names: ordinal, without regard to case, locale-free.
int compareNames(std::wstring_view a, std::wstring_view b) {
  // CompareStringOrdinal answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL,
  // which is 2, gives -1, 0 or 1.
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) - CSTR_EQUAL;
}

}  // namespace

std::vector<std::wstring> ownEnvironment() {
  std::vector<std::wstring> vars;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return vars;
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) vars.emplace_back(e);
  FreeEnvironmentStringsW(block);
  return vars;
}

std::wstring environmentBlock(const std::vector<std::wstring>& vars,
                              const std::vector<std::pair<std::wstring, std::wstring>>& set) {
  std::vector<std::wstring> out;
  for (const std::wstring& v : vars) {
    bool replaced = std::any_of(set.begin(), set.end(), [&](const auto& s) {
      return compareNames(nameOf(v), s.first) == 0;
    });
    // An empty string is left out because its lone NUL would end the block early and hide the
    // variables after it.
    if (!replaced && !v.empty()) out.push_back(v);
  }
  for (const auto& [name, value] : set) out.push_back(name + L"=" + value);
  std::stable_sort(out.begin(), out.end(), [](const std::wstring& a, const std::wstring& b) {
    return compareNames(nameOf(a), nameOf(b)) < 0;
  });
  std::wstring block;
  for (const std::wstring& v : out) block.append(v).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace win
