/*
 * Turns a reply into one JavaScript call: members and error go into a JSON object, which is
 * dumped, made script-safe and passed after the call number.
 */
#include "commands_reply.h"

#include <nlohmann/json.hpp>

#include "jsonfields.h"
#include "unicode_utf8.h"

namespace commands {

std::string replyScript(int64_t n, const reply& r) {
  nlohmann::json object = nlohmann::json::object();
  // Texts from a game server may hold any bytes: replaced rather than failing the reply.
  for (const auto& member : r.members()) {
    auto& slot = object[unicode::toValidUtf8(member.first)];
    if (auto* text = std::get_if<std::string>(&member.second))
      slot = unicode::toValidUtf8(*text);
    else
      std::visit([&slot](const auto& v) { slot = v; }, member.second);
  }
  // Written after the members, so the message wins over a member also named "error".
  if (const outcome::error* e = r.err())
    object["error"] = unicode::toValidUtf8(e->isUser() ? e->text() : "Lỗi: " + e->text());
  // Indent -1 keeps the JSON on one line.
  std::string json = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "window.__qlm(" + std::to_string(n) + "," + jsonfields::scriptSafeJson(std::move(json)) +
         ")";
}

}  // namespace commands
