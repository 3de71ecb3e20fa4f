// Joining paths the way the system's own path join does: empty parts dropped, one separator of
// the platform between elements (on Windows "/" becomes "\"), "." and ".." elements resolved.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

std::string cleanPath(std::string_view platformName, std::string_view path);
std::string cleanJoin(std::string_view platformName, std::initializer_list<std::string_view> parts);
