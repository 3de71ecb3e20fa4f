// The terminal around the check program: its output and the password prompt. One implementation
// per platform, which also holds the entry point.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "secret.h"

namespace console {

// UTF-8 text to standard output or standard error; on a Windows console as UTF-16, so that
// Vietnamese shows whatever the console's code page is.
void writeOut(std::string_view text);
void writeErr(std::string_view text);

// The password: typed at the terminal after the prompt (written to standard error) without
// echo, or else the first line of standard input, without its line end. Empty at the end of the
// input.
secret::text readPassword(const std::string& prompt);

}  // namespace console

// The program, given its arguments in UTF-8; the platform's entry point calls it.
int checkMain(const std::vector<std::string>& args);
