/*
 * Collects the result members and then the error in one JSON object, so the error's text wins over
 * a member named "error", and wraps it in a call carrying the call number.
 */
#include "reply.h"

#include <nlohmann/json.hpp>

#include "json_fields.h"
#include "utf8.h"

std::string replyScript(int64_t n, const commandReply& r) {
  nlohmann::json reply = nlohmann::json::object();
  // Texts from a game server may hold any bytes: replaced rather than failing the reply.
  if (r.res)
    for (const auto& member : *r.res) {
      auto& slot = reply[unicode::toValidUtf8(member.first)];
      if (auto* text = std::get_if<std::string>(&member.second))
        slot = unicode::toValidUtf8(*text);
      else
        std::visit([&slot](const auto& v) { slot = v; }, member.second);
    }
  // User errors are shown as written; others get a prefix.
  if (r.err)
    reply["error"] =
        unicode::toValidUtf8(r.err->isUser() ? r.err->text() : "Lỗi: " + r.err->text());
  std::string json = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "window.__qlm(" + std::to_string(n) + "," + jsonfields::scriptSafeJson(std::move(json)) +
         ")";
}
