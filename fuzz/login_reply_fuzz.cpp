// The login reply decoder and the decision on it, on arbitrary bytes and status codes: never a
// crash, success only for status 200 with a token, and every failure a message for the player.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "server_exchange.h"

using namespace server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes choose the status code, the rest is the body.
  int status = size >= 2 ? 100 + (data[0] << 8 | data[1]) % 500 : 200;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  if (size >= 2) body.remove_prefix(2);
  loginReply r = decodeLoginReply(body);
  auto g = decideLogin(status, r, "Người Chơi");
  if (g.value) {
    CHECK(status == 200 && r.ok);
    CHECK(!g.value->token.empty() && g.value->token == r.token);
    CHECK(!g.value->username.empty());
  } else {
    CHECK(g.err && g.err->isUser() && !g.err->text().empty());
  }
  return 0;
}
