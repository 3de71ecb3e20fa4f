// Texts written as JSON strings by our own encoder, for the settings file, the page's scripts
// and the login body.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "jsonfields.h"
#include "server_exchange.h"
#include "unicode_utf8.h"

using namespace server;
using namespace jsonfields;
using namespace unicode;

namespace {

const std::string kTexts[] = {
    "",
    "plain",
    "p\"ass\\ \u00e0\n<&>",
    std::string("nul\0inside\b\f\n\r\t\x1f\x7f", 17),
    "\u2028\u2029 \U0001F600 ti\u1EBFng Vi\u1EC7t </script>",
    "a\xff \xc3( \xe2\x82",  // not UTF-8
};

TEST(JsonString, WrittenAsTheJsonLibraryWritesIt) {
  for (const std::string& s : kTexts)
    EXPECT_EQ(jsonfields::jsonQuote(s),
              jsonfields::scriptSafeJson(nlohmann::json(unicode::toValidUtf8(s)).dump()))
        << testing::PrintToString(s);
}

TEST(LoginRequestBody, CarriesBothTextsUnchanged) {
  for (const std::string& s : kTexts) {
    auto body = nlohmann::json::parse(server::loginRequestBody(s, s + "!").view());
    EXPECT_EQ(body, (nlohmann::json{{"username", unicode::toValidUtf8(s)},
                                    {"password", unicode::toValidUtf8(s + "!")}}))
        << testing::PrintToString(s);
  }
  // Each byte that is not UTF-8 becomes U+FFFD on its own.
  auto body = nlohmann::json::parse(server::loginRequestBody("a\xff", "\xc3(\xe2\x82").view());
  EXPECT_EQ(body["username"], "a\uFFFD");
  EXPECT_EQ(body["password"], "\uFFFD(\uFFFD\uFFFD");
}

}  // namespace
