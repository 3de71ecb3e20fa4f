// A status answer's body member by member as the server sent it, and why the launcher cannot
// read it when it cannot. Walked by the launcher's own JSON reader with the launcher's rules
// (member names without regard to ASCII case, every occurrence of a member type-checked, the
// last one kept), but never stopped, so that the first fault can be named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace check {

struct sentValue {
  enum class kind { absent, null, integer, tooBig, fraction, text, boolean, object, array };
  kind k = kind::absent;
  int64_t integer = 0;
  std::string text;  // a string's value, or a number as written
};

// The value as it appeared, for the report: 7210, “/cdn_rus/”, null, "không gửi", ...
std::string describe(const sentValue& v);

struct sentStatus {
  bool wellFormed = false;  // JSON, and nothing but white space after it
  std::string jsonError;    // when not: the reader's message
  sentValue top;            // the document itself (its kind only)
  sentValue online, name, gamePort, policyPort, assetsPath, servers;
  std::size_t serverCount = 0;  // elements of the last "servers" array
  sentValue firstName, firstState;
  // The first member that does not fit the launcher's reading, in Vietnamese; empty when none.
  std::string firstFault;
};

sentStatus readSentStatus(std::string_view body);

// Why the launcher's reading of this body fails, in Vietnamese; empty when nothing is wrong.
std::string whyUnreadable(const sentStatus& s, std::string_view body);

}  // namespace check
