// Where the launcher's programs are: the player beside the launcher's executable, the branding
// helper the launcher itself (platform::selfProgram), on every platform.
#pragma once

#include <string>

#include "outcome.h"

namespace launch {

// The player `name` in the folder of the launcher's executable at `executable`, when a file (not
// a folder) is there. Never in the current folder, where whatever lies is no program of ours.
// Otherwise the player's sentence "Không tìm thấy <name> trong thư mục <folder>.\n<unpackHint>",
// with the folder "của Quellmar" when the system could not say where the launcher is.
outcome::of<std::string> playerBeside(const std::string& executable, const std::string& name,
                                      const std::string& unpackHint);

}  // namespace launch
