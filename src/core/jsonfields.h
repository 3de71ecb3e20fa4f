// The reader rules shared by the settings file and call parameters: members matched to fields by
// key without regard to ASCII letter case, other members ignored, null keeps a field, a member of
// the wrong type keeps only its own field, later duplicates win, and input that is not well-formed
// JSON (or not an object) changes nothing.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "secret.h"

namespace jsonfields {

// A secret field (the password) is taken into its secret string without a plain copy on the way.
struct jsonField {
  std::string_view key;
  std::variant<std::string*, bool*, secret::text*> target;
};

// Walks JSON with a SAX reader, invalid UTF-8 inside strings read as U+FFFD as everywhere
// in the launcher; false when the input is not well-formed or the reader stopped the walk.
bool readJson(std::string_view text, nlohmann::json_sax<nlohmann::json>& reader);

// False when the input is not well-formed JSON; then no field was touched.
bool decodeFields(std::string_view text, std::initializer_list<jsonField> fields);

// JSON made safe to place in a script or an HTML document: "<", ">", "&", U+2028 and U+2029
// written as \u escapes. Only valid inside JSON output, where these can stand only within strings.
std::string scriptSafeJson(std::string json);

// Appends a string as a JSON string, each invalid UTF-8 byte as U+FFFD; at most six bytes for
// each input byte plus two quotes, so a caller that reserves that much is never moved to a
// bigger buffer (which would leave a copy of a secret behind in the old one).
void appendJsonString(std::string& out, std::string_view s);

// A string as a JSON string, with the escapes above.
std::string jsonQuote(std::string_view s);

}  // namespace jsonfields
