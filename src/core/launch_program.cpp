/*
 * Derives the player's path from the launcher's own and tests it for a file; both failures go
 * through one lambda and differ only in the folder named.
 */
#include "launch_program.h"

#include "paths.h"
#include "platform.h"

namespace launch {

outcome::of<std::string> playerBeside(const std::string& executable, const std::string& name,
                                      const std::string& unpackHint) {
  const auto missing = [&](const std::string& folder) {
    return outcome::error::user("Không tìm thấy " + name + " trong thư mục " + folder + ".\n" +
                                unpackHint);
  };
  // Tested first, so that no folder is derived from an empty path.
  if (executable.empty()) return missing("của Quellmar");
  const std::string dir = paths::parent(platform::pathStyle(), executable);
  std::string path = paths::join(platform::pathStyle(), {dir, name});
  if (!platform::isFile(path)) return missing(dir);
  return path;
}

}  // namespace launch
