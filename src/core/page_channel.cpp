#include "page_channel.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "jsonfields.h"

namespace page {

std::string bindingScript(const std::string& name, const std::string& channel) {
  // Every argument goes to the host as it is; the host checks their count and types.
  std::string quoted = jsonfields::jsonQuote(name);
  // The poster is taken once, before the page's own script could replace what it hangs on.
  return "(function(){" + channel + "if(!wv)return;var post=wv.postMessage.bind(wv);window[" +
         quoted + "]=function(){post([" + quoted +
         "].concat(Array.prototype.slice.call(arguments)));};})();";
}

std::optional<call> decodeCall(std::string_view json) {
  auto v = nlohmann::json::parse(json, nullptr, false);
  if (v.is_discarded() || !v.is_array() || v.size() != 4 || !v[0].is_string()) return std::nullopt;
  const auto& n = v[1];
  int64_t number;
  if (n.is_number_integer() && !n.is_number_unsigned()) {
    number = n.get<int64_t>();
  } else if (n.is_number_unsigned()) {
    auto u = n.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    number = static_cast<int64_t>(u);
  } else if (n.is_number_float()) {
    // Script numbers are doubles: 1e3 or 5.0 are whole, 1.5 and 1e300 are not.
    double d = n.get<double>();
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) ||
        d != static_cast<double>(static_cast<int64_t>(d)))
      return std::nullopt;
    number = static_cast<int64_t>(d);
  } else {
    return std::nullopt;
  }
  if (!v[2].is_string() || !v[3].is_string()) return std::nullopt;
  // Moved out of the parsed document rather than copied: the parameters may hold the password,
  // and the caller takes the one copy it gets into a secret string.
  return call{std::move(v[0].get_ref<std::string&>()), number,
              std::move(v[2].get_ref<std::string&>()), std::move(v[3].get_ref<std::string&>())};
}

void guard::ownNavigationRequested() {
  ++requested_;
  // The old document's messages must not count for the new one.
  source_.reset();
  held_.clear();
}

void guard::ownNavigationFailed() {
  // Left standing, the request would let the next foreign navigation through.
  if (requested_ > 0) --requested_;
}

bool guard::navigationStarting(uint64_t navigationId) {
  if (loading_ && *loading_ == navigationId) return true;  // a redirect of ours keeps its id
  if (requested_ == 0) return false;
  --requested_;
  loading_ = navigationId;
  return true;
}

std::deque<secret::text> guard::navigationCompleted(uint64_t navigationId, bool success,
                                                    const std::string& source) {
  std::deque<secret::text> ready;
  if (!loading_ || *loading_ != navigationId) return ready;
  loading_.reset();
  if (success) {
    source_ = source;
    for (auto& [from, json] : held_)
      if (from == source) ready.push_back(std::move(json));
  }
  held_.clear();
  return ready;
}

std::optional<secret::text> guard::message(const std::string& source, secret::text json) {
  if (loading_) {
    if (held_.size() < kMaxHeld) held_.emplace_back(source, std::move(json));
    return std::nullopt;
  }
  if (source_ && *source_ == source) return json;
  return std::nullopt;
}

}  // namespace page
