/*
 * Moves named string and boolean fields out of JSON text, and writes strings back as JSON
 * literals. For reading, decodeFields has readJson repair the UTF-8 and drive a fieldReader, which
 * only queues matching members; the caller's variables are written after the whole walk has
 * succeeded, so a late syntax error leaves them untouched. For writing, jsonQuote builds a literal
 * with appendJsonString and passes it through scriptSafeJson.
 */
#include "jsonfields.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "ascii.h"
#include "secret.h"
#include "unicode_utf8.h"

namespace jsonfields {

namespace {

// Walks the document without building it, so nesting depth and size cost no stack and little
// memory; only scalar members of the top-level object are looked at.
class fieldReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit fieldReader(std::initializer_list<jsonField> fields) : fields_(fields) {}

  // Strings wait as secret strings: any of them may be the password, and the list may move them.
  using pending = std::pair<const jsonField*, std::variant<secret::text, bool>>;
  std::vector<pending> assignments;

  bool null() override { return true; }
  bool boolean(bool v) override {
    take(v);
    return true;
  }
  // No target takes a number, so its value is dropped; returning true lets the walk go on to the
  // next member.
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t& v) override {
    take(std::move(v));
    return true;
  }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (depth_ == 0) topIsObject_ = true;
    ++depth_;
    return true;
  }
  // Clearing field_ first keeps an unknown member's value from landing in the field matched before
  // it. Keys at other depths leave field_ alone, since take ignores values there.
  bool key(string_t& k) override {
    if (depth_ == 1) {
      field_ = nullptr;
      for (const jsonField& f : fields_)
        if (ascii::equalFold(f.key, k)) field_ = &f;
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // V is bool or std::string. The depth must be exactly 1 and the top an object: in {"a":["x"]}
  // the "x" arrives at depth 2 and is dropped, and in ["x"] the depth fits but topIsObject_ is
  // false.
  template <typename V>
  void take(V v) {
    if (!topIsObject_ || depth_ != 1 || !field_) return;
    bool wantsBool = std::holds_alternative<bool*>(field_->target);
    if (wantsBool != std::is_same_v<V, bool>) return;
    if constexpr (std::is_same_v<V, bool>)
      assignments.emplace_back(field_, v);
    else
      assignments.emplace_back(field_, secret::text(std::move(v)));
  }

  // A view of the caller's array, not a copy; the queued pointers lead into it too, so the reader
  // must not outlive the decodeFields call.
  std::initializer_list<jsonField> fields_;
  const jsonField* field_ = nullptr;
  size_t depth_ = 0;
  bool topIsObject_ = false;
};

}  // namespace

bool readJson(std::string_view text, nlohmann::json_sax<nlohmann::json>& reader) {
  // Replacing rather than failing: one bad byte must not cost the rest of the input. The copy is
  // wiped afterwards, as the input may be a login's parameters with the password.
  std::string clean = unicode::toValidUtf8(text);
  // Declared after clean, so it is destroyed while that string still exists, on every way out.
  secret::wipeOnExit forget(clean);
  try {
    // The final true is strict mode: text after the first value, as in "{} x", makes the parse
    // fail.
    return nlohmann::json::sax_parse(clean, &reader, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception&) {
    return false;
  }
}

bool decodeFields(std::string_view text, std::initializer_list<jsonField> fields) {
  fieldReader reader(fields);
  if (!readJson(text, reader)) return false;
  // Runs in document order, so {"a":true,"A":false} leaves false. take queued only values of the
  // target's kind, so these std::get calls cannot throw.
  for (auto& [field, value] : reader.assignments) {
    if (auto* b = std::get_if<bool*>(&field->target))
      **b = std::get<bool>(value);
    else if (auto* t = std::get_if<secret::text*>(&field->target))
      **t = std::move(std::get<secret::text>(value));
    else
      *std::get<std::string*>(field->target) = std::get<secret::text>(value).str();
  }
  return true;
}

std::string scriptSafeJson(std::string json) {
  std::string out;
  out.reserve(json.size());
  // In UTF-8, U+2028 is E2 80 A8 and U+2029 is E2 80 A9; the length test comes before either
  // following byte is read.
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void appendJsonString(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  while (!s.empty()) {
    unicode::utf8Rune r = unicode::decodeUtf8(s);
    if (!r.valid) {
      out += "\xEF\xBF\xBD";
    } else if (r.cp == '"' || r.cp == '\\') {
      out += '\\';
      out += static_cast<char>(r.cp);
    } else if (r.cp < 0x20) {
      const char* shortForm = r.cp == '\b'   ? "\\b"
                              : r.cp == '\f' ? "\\f"
                              : r.cp == '\n' ? "\\n"
                              : r.cp == '\r' ? "\\r"
                              : r.cp == '\t' ? "\\t"
                                             : nullptr;
      if (shortForm) {
        out += shortForm;
      } else {
        out += "\\u00";
        out += hex[r.cp >> 4];
        out += hex[r.cp & 15];
      }
    } else {
      out.append(s.substr(0, r.len));
    }
    // The loop ends only if r.len is at least 1, for an invalid byte too.
    s.remove_prefix(r.len);
  }
  out += '"';
}

std::string jsonQuote(std::string_view s) {
  std::string out;
  appendJsonString(out, s);
  return scriptSafeJson(std::move(out));
}

}  // namespace jsonfields
