/*
 * Streams a status body through a SAX handler that notes what was sent for each known member and
 * words the first type mismatch. readSentStatus() runs the handler, and whyUnreadable() then turns
 * the result into one explanation, with syntax errors taking precedence over mismatches. The
 * handler finds its place by nesting depth: 1 is inside the top-level object, 2 inside the
 * "servers" array, 3 inside one of its elements. Type mismatches do not stop the walk; a syntax
 * error does.
 */
#include "status_fields.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "ascii.h"
#include "jsonfields.h"
#include "shown_text.h"

namespace check {

namespace {

using kind = sentValue::kind;

// The kind as a phrase: "là chuỗi", "là số có phần thập phân hoặc số mũ", ...
std::string kindPhrase(const sentValue& v) {
  // A string is cut at 40 code points here, shorter than shown()'s default, because the phrase
  // sits inside a longer sentence.
  switch (v.k) {
    case kind::text:
      return "là chuỗi " + shown(v.text, 40);
    case kind::fraction:
      return "là số có phần thập phân hoặc số mũ (" + v.text + ")";
    case kind::tooBig:
      return "là số ngoài phạm vi số nguyên 64 bit có dấu (" + v.text + ")";
    case kind::integer:
      return "là số " + std::to_string(v.integer);
    case kind::boolean:
      return "là " + v.text;
    case kind::object:
      return "là đối tượng";
    case kind::array:
      return "là mảng";
    default:
      return "là null";
  }
}

// Writes straight into the sentStatus it is given, which must outlive it. key() selects the target
// field and the value callback that follows fills it; a null target means the value is ignored.
class sentReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit sentReader(sentStatus& out) : out_(out) {}

  bool null() override { return scalar({kind::null, 0, {}}); }
  bool boolean(bool b) override { return scalar({kind::boolean, 0, b ? "true" : "false"}); }
  bool number_integer(number_integer_t v) override { return scalar({kind::integer, v, {}}); }
  // The parser reports non-negative integers here and negative ones through number_integer.
  // 9223372036854775807 still fits int64_t; 9223372036854775808 becomes tooBig.
  bool number_unsigned(number_unsigned_t v) override {
    if (v > uint64_t(std::numeric_limits<int64_t>::max()))
      return scalar({kind::tooBig, 0, std::to_string(v)});
    return scalar({kind::integer, int64_t(v), {}});
  }
  bool number_float(number_float_t, const string_t& s) override {
    // Written without a fraction or exponent, it only overflowed 64 bits.
    bool plain = s.find_first_of(".eE") == std::string::npos;
    // 1e3 is therefore a fraction, although its value is whole, while 99999999999999999999 is
    // tooBig. The text is kept as written for the message.
    return scalar({plain ? kind::tooBig : kind::fraction, 0, s});
  }
  bool string(string_t& s) override { return scalar({kind::text, 0, std::move(s)}); }
  bool binary(binary_t&) override { return scalar({kind::object, 0, {}}); }
  bool start_object(std::size_t) override { return open(kind::object); }
  bool start_array(std::size_t) override { return open(kind::array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (depth_ == 1 && topObject_) {
      // Cleared first, so the value of an unknown member is not stored in the field of the one
      // before it. The name is kept as sent, because fault messages quote it.
      member_ = nullptr;
      memberName_ = k;
      const std::pair<const char*, sentValue*> names[] = {
          {"online", &out_.online},         {"name", &out_.name},
          {"gamePort", &out_.gamePort},     {"policyPort", &out_.policyPort},
          {"assetsPath", &out_.assetsPath}, {"servers", &out_.servers}};
      for (auto& [n, v] : names)
        if (ascii::equalFold(n, k)) member_ = v;
    }
    if (depth_ == 3 && inElement_) {
      elementMember_ = nullptr;
      elementMemberName_ = k;
      // Elements after the first write to spare_: their name and state are still type-checked, but
      // firstName and firstState keep the first element's values.
      bool first = element_ == 1;
      if (ascii::equalFold("name", k)) elementMember_ = first ? &out_.firstName : &spare_;
      if (ascii::equalFold("state", k)) elementMember_ = first ? &out_.firstState : &spare_;
    }
    return true;
  }
  bool parse_error(std::size_t at, const std::string&,
                   const nlohmann::detail::exception& e) override {
    // Returning false ends the parse. Whatever was recorded before the error stays in the status.
    out_.jsonError = "lỗi ở byte " + std::to_string(at) + ": " + e.what();
    return false;
  }

 private:
  void fault(std::string text) {
    // Later faults are dropped, so the reported one is the earliest in document order.
    if (out_.firstFault.empty()) out_.firstFault = std::move(text);
  }

  // A value where depth_ says it stands; containers come here before they are entered.
  bool scalar(sentValue v) {
    // A null document is accepted like an object and raises no fault.
    if (depth_ == 0) {
      out_.top = v;
      if (v.k != kind::null && v.k != kind::object)
        fault("tài liệu không phải đối tượng JSON mà " + kindPhrase(v));
    } else if (depth_ == 1 && topObject_ && member_) {
      // Must run before the move below, which empties v's text that the message may quote.
      check(v);
      *member_ = std::move(v);
    } else if (depth_ == 2 && inServers_) {
      // Numbers elements from 1 and counts each one whatever its type, null included.
      ++element_;
      out_.serverCount = element_;
      if (v.k != kind::null && v.k != kind::object)
        fault("phần tử thứ " + std::to_string(element_) + " của “servers” " + kindPhrase(v) +
              ", cần đối tượng");
    } else if (depth_ == 3 && inElement_ && elementMember_) {
      if (v.k != kind::null && v.k != kind::text)
        fault("“" + elementMemberName_ + "” của phần tử thứ " + std::to_string(element_) +
              " trong “servers” " + kindPhrase(v) + ", cần chuỗi");
      *elementMember_ = std::move(v);
    }
    return true;
  }

  // Whether a top-level member's value fits its field.
  void check(const sentValue& v) {
    // Null fits every member, whatever type it otherwise needs.
    if (v.k == kind::null) return;
    std::string name = "“" + memberName_ + "” ";
    if (member_ == &out_.online || member_ == &out_.gamePort || member_ == &out_.policyPort) {
      if (v.k != kind::integer) fault(name + kindPhrase(v) + ", cần số nguyên");
    } else if (member_ == &out_.servers) {
      if (v.k != kind::array) fault(name + kindPhrase(v) + ", cần mảng các đối tượng");
    } else if (v.k != kind::text) {
      fault(name + kindPhrase(v) + ", cần chuỗi");
    }
  }

  bool open(kind k) {
    // Both tests describe where the container itself stands, so they are made before depth_ is
    // raised.
    bool serversArray = depth_ == 1 && topObject_ && member_ == &out_.servers && k == kind::array;
    bool elementObject = depth_ == 2 && inServers_ && k == kind::object;
    // Records the container as a value first: this type-checks it, stores its kind and, for an
    // element of "servers", advances element_.
    scalar({k, 0, {}});
    // Without this flag, the elements of a top-level array would sit at depth 1 like members of an
    // object.
    if (depth_ == 0) topObject_ = k == kind::object;
    if (serversArray) {
      // A later "servers" replaces an earlier one.
      inServers_ = true;
      element_ = 0;
      out_.serverCount = 0;
      out_.firstName = out_.firstState = {};
    }
    if (elementObject) {
      inElement_ = true;
      elementMember_ = nullptr;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    // Back at depth 1, any top-level member's container has ended, so clearing the flag is
    // harmless when it was not "servers".
    if (depth_ == 1) inServers_ = false;
    if (depth_ == 2) inElement_ = false;
    return true;
  }

  sentStatus& out_;
  int depth_ = 0;
  bool topObject_ = false;
  bool inServers_ = false, inElement_ = false;
  std::size_t element_ = 0;
  sentValue* member_ = nullptr;
  std::string memberName_;
  sentValue* elementMember_ = nullptr;
  std::string elementMemberName_;
  sentValue spare_;  // name and state of elements after the first
};

}  // namespace

std::string describe(const sentValue& v) {
  // The default branch serves tooBig, fraction and boolean, whose text already holds the form to
  // print.
  switch (v.k) {
    case kind::absent:
      return "không gửi";
    case kind::null:
      return "null";
    case kind::integer:
      return std::to_string(v.integer);
    case kind::text:
      return shown(v.text);
    case kind::object:
      return "một đối tượng";
    case kind::array:
      return "một mảng";
    default:
      return v.text;
  }
}

sentStatus readSentStatus(std::string_view body) {
  sentStatus s;
  sentReader reader(s);
  s.wellFormed = jsonfields::readJson(body, reader);
  return s;
}

std::string whyUnreadable(const sentStatus& s, std::string_view body) {
  if (!s.wellFormed) {
    // A body with nothing but white space is answered here, so the search below is sure to find a
    // character and body[first] is in range.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return "thân trả lời rỗng";
    std::string why = "thân trả lời không phải JSON (" + printable(s.jsonError, 160) + ")";
    std::size_t first = body.find_first_not_of(" \t\r\n");
    if (body[first] == '<') why += ", trông như một trang HTML";
    return why;
  }
  return s.firstFault;
}

}  // namespace check
