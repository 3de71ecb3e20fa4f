// The socket policy a game client asks the policy port for before it connects to the game port.
#pragma once

#include <string_view>

namespace check {

// What the client sends: the request and a terminating zero byte.
inline constexpr std::string_view kPolicyRequest{"<policy-file-request/>\0", 23};

// Whether the reply holds a cross-domain policy document.
bool isSocketPolicy(std::string_view reply);

// Whether one of the policy's allow-access-from elements names the port in its to-ports
// attribute: "*", the port, a range "a-b", or a comma-separated list of these.
bool policyAllowsPort(std::string_view policy, int port);

}  // namespace check
