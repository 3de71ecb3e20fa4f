#pragma once

#include <string>

// The path of the running executable as the system gives it (links not resolved); empty on failure.
std::wstring modulePath();
