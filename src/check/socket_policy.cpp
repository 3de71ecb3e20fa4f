/*
 * Searches a socket policy reply as plain text, without an XML parser. policyAllowsPort() cuts out
 * each allow-access-from element and its quoted to-ports value, then portIn() tests the port
 * against that list. An element without a readable to-ports value is skipped and the search goes
 * on.
 */
#include "socket_policy.h"

#include <charconv>

namespace check {

namespace {

bool portIn(std::string_view list, int port) {
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == "*") return true;
    std::size_t dash = item.find('-');
    std::string_view lo = item.substr(0, dash);
    // A single port becomes a range of one. For port 7050 and "843,7000-7100", the first item
    // gives 843 to 843 and misses, the second gives 7000 to 7100 and matches.
    std::string_view hi = dash == std::string_view::npos ? lo : item.substr(dash + 1);
    int a = 0, b = 0;
    auto ra = std::from_chars(lo.data(), lo.data() + lo.size(), a);
    auto rb = std::from_chars(hi.data(), hi.data() + hi.size(), b);
    // Both numbers must parse to their last character, so an empty item, "80x", "80-" or "7000 -
    // 7100" matches nothing.
    if (ra.ec == std::errc() && ra.ptr == lo.data() + lo.size() && rb.ec == std::errc() &&
        rb.ptr == hi.data() + hi.size() && a <= port && port <= b)
      return true;
  }
  return false;
}

}  // namespace

bool isSocketPolicy(std::string_view reply) {
  return reply.find("<cross-domain-policy") != std::string_view::npos;
}

bool policyAllowsPort(std::string_view policy, int port) {
  for (std::size_t at = policy.find("<allow-access-from"); at != std::string_view::npos;
       at = policy.find("<allow-access-from", at + 1)) {
    // With no closing ">", the length runs past the end and substr takes the rest of the text.
    std::string_view element = policy.substr(at, policy.find('>', at) - at);
    std::size_t attr = element.find("to-ports=");
    // 9 is the length of "to-ports=". The size test makes sure a character follows it before that
    // character is read as the quote.
    if (attr == std::string_view::npos || attr + 9 >= element.size()) continue;
    char quote = element[attr + 9];
    if (quote != '"' && quote != '\'') continue;
    std::size_t end = element.find(quote, attr + 10);
    if (end == std::string_view::npos) continue;
    if (portIn(element.substr(attr + 10, end - attr - 10), port)) return true;
  }
  return false;
}

}  // namespace check
