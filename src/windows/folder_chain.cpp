#include "folder_chain.h"

namespace win {

namespace {

bool isSep(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// ASCII letters only, whatever the C runtime's locale: drive letters and "UNC" are ASCII.
wchar_t asciiUpper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

bool startsWith(std::wstring_view s, std::wstring_view prefix, bool ignoreCase = false) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ignoreCase ? asciiUpper(s[i]) != asciiUpper(prefix[i]) : s[i] != prefix[i]) return false;
  return true;
}

bool isDrive(std::wstring_view s) {
  return s.size() >= 2 && s[1] == L':' && asciiUpper(s[0]) >= L'A' && asciiUpper(s[0]) <= L'Z';
}

// The length of the root of `p`; 0 for a path relative to the current folder.
std::size_t rootLength(std::wstring_view p) {
  std::size_t i = 0;
  // Past the next name and the separators after it.
  auto skipName = [&] {
    while (i < p.size() && !isSep(p[i])) ++i;
    while (i < p.size() && isSep(p[i])) ++i;
  };
  if (startsWith(p, L"\\\\?\\UNC\\", true)) {
    i = 8;
    skipName();  // host
    skipName();  // share
    return i;
  }
  if (startsWith(p, L"\\\\?\\") || startsWith(p, L"\\\\.\\")) {
    i = 4;
    if (isDrive(p.substr(i))) {
      i += 2;
      if (i < p.size() && isSep(p[i])) ++i;
    } else {
      skipName();  // a volume or device name
    }
    return i;
  }
  if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
    i = 2;
    skipName();  // host
    skipName();  // share
    return i;
  }
  if (isDrive(p)) i = 2;
  if (i < p.size() && isSep(p[i])) ++i;
  return i;
}

}  // namespace

std::vector<std::wstring> folderChain(std::wstring_view path) {
  std::vector<std::wstring> chain;
  for (std::size_t i = rootLength(path); i < path.size(); ++i)
    if (!isSep(path[i]) && (i + 1 == path.size() || isSep(path[i + 1])))
      chain.emplace_back(path.substr(0, i + 1));
  return chain;
}

}  // namespace win
