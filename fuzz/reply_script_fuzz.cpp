// The reply script on arbitrary results, errors and call numbers: always one call of
// window.__qlm with the number and one JSON object that parses back to the same members (bytes
// that are not UTF-8 replaced), and nothing in it that could end a script element or line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "commands_reply.h"
#include "fuzz_check.h"
#include "unicode_utf8.h"

using namespace unicode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int64_t n = in.ConsumeIntegral<int64_t>();
  commands::result members;
  for (int count = in.ConsumeIntegralInRange(0, 8); count > 0; --count) {
    std::string key = in.ConsumeRandomLengthString(16);
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0:
        members[key] = in.ConsumeRandomLengthString(64);
        break;
      case 1:
        members[key] = in.ConsumeBool();
        break;
      default:
        members[key] = in.ConsumeIntegral<int64_t>();
    }
  }
  // A result, or an error with the members that go with it.
  const bool failed = in.ConsumeBool();
  const std::string text = in.ConsumeRandomLengthString(64);
  const bool user = in.ConsumeBool();
  const commands::reply r =
      failed ? commands::reply(user ? outcome::error::user(text) : outcome::error::other(text),
                               members)
             : commands::reply(members);

  const std::string script = commands::replyScript(n, r);
  const std::string head = "window.__qlm(" + std::to_string(n) + ",";
  CHECK(script.rfind(head, 0) == 0);
  CHECK(script.back() == ')');
  // No "</script>", no line ends that a script reads as such (U+2028, U+2029).
  CHECK(script.find('<') == std::string::npos);
  CHECK(script.find('\n') == std::string::npos && script.find('\r') == std::string::npos);
  CHECK(script.find("\xE2\x80\xA8") == std::string::npos);
  CHECK(script.find("\xE2\x80\xA9") == std::string::npos);

  // Exactly one object between the number and the closing parenthesis.
  auto reply = nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - 1),
                                     nullptr, false);
  CHECK(!reply.is_discarded() && reply.is_object());

  nlohmann::json want = nlohmann::json::object();
  for (const auto& member : members) {
    auto& slot = want[toValidUtf8(member.first)];
    if (auto* s = std::get_if<std::string>(&member.second)) slot = toValidUtf8(*s);
    if (auto* b = std::get_if<bool>(&member.second)) slot = *b;
    if (auto* i = std::get_if<int64_t>(&member.second)) slot = *i;
  }
  if (failed) want["error"] = toValidUtf8((user ? "" : "Lỗi: ") + text);
  CHECK(reply == want);
  return 0;
}
