// The environment a child process is started with: this process's own, with some variables set.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace win {

// This process's variables, each "NAME=value" (the current folders of drives as "=C:=C:\dir").
std::vector<std::wstring> ownEnvironment();

// A Unicode environment block for CreateProcessW of `vars` with each of `set` given its value in
// place of any variable of that name in any case: "NAME=value" entries sorted by name without
// regard to case, as the system expects, each ended by a NUL and the block by one more.
std::wstring environmentBlock(const std::vector<std::wstring>& vars,
                              const std::vector<std::pair<std::wstring, std::wstring>>& set);

}  // namespace win
