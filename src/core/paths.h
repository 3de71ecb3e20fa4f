// Path arithmetic for one platform's rules, on UTF-8 strings, without touching the disk.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace paths {

// Windows separates with "\" and "/" and has volumes ("C:", "\\host\share"); POSIX has "/" only.
enum class style { windows, posix };

// The shortest equivalent path: one separator of the style between elements (on Windows "/"
// becomes "\"), "." and ".." elements resolved, "." for an empty result.
std::string clean(style st, std::string_view path);

// The non-empty parts joined by one separator, then cleaned; empty when every part is empty.
std::string join(style st, std::initializer_list<std::string_view> parts);

// The part up to and including the last separator, and the rest.
std::pair<std::string, std::string> split(style st, std::string_view path);

// The folder that holds the path: C:\Games\a.exe -> C:\Games, C:\a.exe -> C:\, /a -> /, a -> "".
std::string parent(style st, std::string_view path);

// The last element, trailing separators ignored.
std::string base(style st, std::string_view path);

// True for a path that names the same place whatever the current folder and drive: "/a" on
// POSIX; "C:\a" or "\\host\share" on Windows, where "C:a" and "\a" depend on them.
bool isAbsolute(style st, std::string_view path);

}  // namespace paths
