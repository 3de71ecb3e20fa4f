// The status document decoder on arbitrary bytes: it never crashes, accepts only JSON that is an
// object or null, and the record made from what it accepts always has usable ports and a safe
// asset path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "server_exchange.h"
#include "unicode_utf8.h"

using namespace server;
using namespace unicode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto doc = decodeStatusDocument(body);
  nlohmann::json dom = nlohmann::json::parse(toValidUtf8(body), nullptr, false);
  if (dom.is_discarded()) CHECK(!doc);
  if (!doc) return 0;
  CHECK(dom.is_object() || dom.is_null());

  server::info s = makeServerInfo("h:1", "h", *doc);
  CHECK(s.gamePort >= 1 && s.gamePort <= 65535);
  CHECK(s.policyPort >= 1 && s.policyPort <= 65535);
  CHECK(s.assetsPath.size() >= 1 && s.assetsPath.front() == '/' && s.assetsPath.back() == '/');
  CHECK(s.assetsPath.find_first_of(" \"'\\?#") == std::string::npos);
  CHECK(doc->hasServer || s.state == "online");
  return 0;
}
