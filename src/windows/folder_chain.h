// Splitting a Windows path into the folders that creating it takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

// The folders `path` names, from the first below its root down to the path itself, each as a
// prefix of the path: "C:\a\b\" gives "C:\a", "C:\a\b". The root is left out, since it cannot be
// created: a drive ("C:\", "C:"), "\", a share ("\\host\share\"), or one of these behind "\\?\"
// ("\\?\C:\", "\\?\UNC\host\share\"). Both separators count; repeated or trailing ones add no
// folder.
std::vector<std::wstring> folderChain(std::wstring_view path);

}  // namespace win
