/*
 * Works on path text alone, so either style's rules can be applied on any system. Each function
 * turns its style into a rules value, which says what counts as a separator and which one to
 * write. clean first sets a Windows volume aside, then rebuilds the rest element by element, and
 * join relies on it to normalise what it glues together. parent and base drop trailing separators
 * and then cut with split, while isAbsolute looks only at the front of the path.
 */
#include "paths.h"

namespace paths {

namespace {

struct rules {
  explicit rules(style st) : windows(st == style::windows) {}
  bool windows;
  // Under POSIX rules a backslash is an ordinary character of a name.
  bool isSep(char c) const { return c == '/' || (windows && c == '\\'); }
  char sep() const { return windows ? '\\' : '/'; }
};

// Length of a leading Windows volume: "C:" or "\\host\share".
size_t volumeLength(const rules& r, std::string_view p) {
  if (!r.windows) return 0;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')))
    return 2;
  // A share needs both names: "\\host\share\a" gives 12, while "\\host\" gives 0 and is then
  // cleaned as a plain rooted path.
  if (p.size() >= 5 && r.isSep(p[0]) && r.isSep(p[1]) && !r.isSep(p[2]) && p[2] != '.') {
    size_t i = 3;
    while (i < p.size() && !r.isSep(p[i])) ++i;  // host
    if (i + 1 < p.size() && !r.isSep(p[i + 1])) {
      ++i;
      while (i < p.size() && !r.isSep(p[i])) ++i;  // share
      return i;
    }
  }
  return 0;
}

std::string_view trimTrailingSeps(const rules& r, std::string_view s) {
  while (!s.empty() && r.isSep(s.back())) s.remove_suffix(1);
  return s;
}

// "C:" and the like: a root that is never removed.
bool isDriveRoot(const rules& r, std::string_view s) {
  return r.windows && s.size() == 2 && s[1] == ':';
}

}  // namespace

std::string clean(style st, std::string_view path) {
  const rules r(st);
  // With the volume kept apart, ".." can never eat into it: "C:\..\a" becomes "C:\a".
  size_t volLen = volumeLength(r, path);
  std::string vol(path.substr(0, volLen));
  if (r.windows)
    for (char& c : vol)
      if (c == '/') c = '\\';
  std::string_view p = path.substr(volLen);
  // A bare drive means its current folder, so "C:" becomes "C:."; a bare share stands as it is,
  // and an empty path becomes ".".
  if (p.empty()) return volLen > 2 ? vol : vol + ".";

  bool rooted = r.isSep(p[0]);
  std::string out;
  size_t dotdot = 0;  // out[:dotdot] cannot be backed over by ".."
  if (rooted) {
    out += r.sep();
    dotdot = 1;
  }
  size_t i = 0, n = p.size();
  while (i < n) {
    if (r.isSep(p[i])) {
      ++i;
    } else if (p[i] == '.' && (i + 1 == n || r.isSep(p[i + 1]))) {
      ++i;
    } else if (p[i] == '.' && i + 1 < n && p[i + 1] == '.' && (i + 2 == n || r.isSep(p[i + 2]))) {
      i += 2;
      // Drops the last element with its separator: for "a/b/../c", out shrinks from "a/b" to "a"
      // before "c" is added.
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && !r.isSep(out[w])) --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out += r.sep();
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += r.sep();
      while (i < n && !r.isSep(p[i])) out += p[i++];
    }
  }
  if (out.empty()) out.push_back('.');  // not `= "."`: GCC 12 warns falsely on it (-Wrestrict)
  // A relative path whose first element looks like a drive ("a\..\C:x") must not turn into one
  // that names a drive: "C:x" is relative to that drive's current folder, another place.
  if (volLen == 0 && volumeLength(r, out) > 0) out = std::string(".") + r.sep() + out;
  return vol + out;
}

std::string join(style st, std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool any = false;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    // Both styles accept "/", and clean rewrites it to the style's own.
    if (any) joined += '/';
    joined += part;
    any = true;
  }
  return any ? clean(st, joined) : std::string();
}

std::pair<std::string, std::string> split(style st, std::string_view path) {
  const rules r(st);
  size_t i = path.size();
  while (i > 0 && !r.isSep(path[i - 1])) --i;
  return {std::string(path.substr(0, i)), std::string(path.substr(i))};
}

std::string parent(style st, std::string_view path) {
  const rules r(st);
  std::string_view t1 = trimTrailingSeps(r, path);
  if (t1.empty() || isDriveRoot(r, t1)) return std::string(path);
  std::string d = split(st, t1).first;
  std::string_view t2 = trimTrailingSeps(r, d);
  // Trimming "C:\" to "C:" would name the drive's current folder instead of its root, so the
  // separator stays; likewise for "/".
  if (t2.empty() || isDriveRoot(r, t2)) return d;
  return std::string(t2);
}

std::string base(style st, std::string_view path) {
  return split(st, trimTrailingSeps(rules(st), path)).second;
}

bool isAbsolute(style st, std::string_view path) {
  const rules r(st);
  if (!r.windows) return !path.empty() && path[0] == '/';
  const size_t vol = volumeLength(r, path);
  if (vol == 0) return false;
  if (vol > 2) return true;  // a share
  return path.size() > vol && r.isSep(path[vol]);
}

}  // namespace paths
