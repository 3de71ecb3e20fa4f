#include "product.h"
#include "report_render.h"

namespace check {

std::string renderJson(const report& r) {
  nlohmann::ordered_json j;
  j["tool"] = "quellmar-check";
  j["version"] = QLM_VERSION;
  j["address"] = r.typed;
  j["account"] =
      r.account.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.account);
  j["steps"] = nlohmann::ordered_json::array();
  for (const step& s : r.steps) {
    j["steps"].push_back({{"id", s.id},
                          {"title", s.title},
                          {"verdict", verdictLabel(s.result)},
                          {"message", s.message},
                          {"facts", s.facts}});
  }
  j["playable"] = r.exitCode() == kExitPlayable;
  j["exitCode"] = r.exitCode();
  // Texts from the server may hold bytes that are not UTF-8; they are replaced, not refused.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace check
