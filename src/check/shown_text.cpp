/*
 * Prepares untrusted text for display. printable() walks the input one code point at a time and
 * shown() wraps its result in quotes, while withoutToken() replaces a session token with the form
 * maskToken() gives it.
 */
#include "shown_text.h"

#include "launch_args.h"
#include "unicode_utf8.h"

namespace check {

std::string printable(std::string_view s, std::size_t maxChars) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  std::size_t chars = 0;
  while (!s.empty()) {
    // Tested before decoding the next code point, so a text of exactly maxChars code points ends
    // the loop without an ellipsis.
    if (chars == maxChars) {
      out += "…";
      break;
    }
    unicode::utf8Rune r = unicode::decodeUtf8(s);
    if (!r.valid) {
      out += "\xEF\xBF\xBD";
    } else if (r.cp < 0x20 || (r.cp >= 0x7f && r.cp <= 0x9f)) {
      out += "\\u00";
      out += hex[(r.cp >> 4) & 15];
      out += hex[r.cp & 15];
    } else {
      out.append(s.substr(0, r.len));
    }
    // Invalid input advances by r.len too, so the loop needs a nonzero length from decodeUtf8 in
    // that case as well.
    s.remove_prefix(r.len);
    ++chars;
  }
  return out;
}

std::string shown(std::string_view s, std::size_t maxChars) {
  return "“" + printable(s, maxChars) + "”";
}

std::string maskToken(std::string_view token) {
  std::string head;
  if (token.size() >= 16) {
    for (char c : token.substr(0, 4)) {
      bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!alnum) return "…";
    }
    head = token.substr(0, 4);
  }
  return head + "…";
}

std::string withoutToken(std::string text, std::string_view token) {
  if (token.size() < 6) return text;
  std::string mask = maskToken(token);
  for (const std::string& t : {std::string(token), launch::escapePathSegment(token)}) {
    // The search resumes after the inserted mask, so the mask itself is not scanned again.
    for (std::size_t at = text.find(t); at != std::string::npos;
         at = text.find(t, at + mask.size()))
      text.replace(at, t.size(), mask);
  }
  return text;
}

}  // namespace check
