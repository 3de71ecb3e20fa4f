/*
 * Builds the status and login requests and turns each answer into a usable record or an error the
 * player can read. Building, deciding and sending are separate steps, so the decisions work on any
 * answer, however it was fetched. A status body runs through an event-driven reader into a plain
 * document, and makeServerInfo then replaces unusable ports and paths with defaults. The resulting
 * record supplies the base address for the login, so the status query comes first.
 */
#include "server_exchange.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "ascii.h"
#include "http.h"
#include "jsonfields.h"
#include "secret.h"
#include "server_address.h"
#include "unicode_lower.h"

namespace server {

namespace {

// makeServerInfo falls back on these. An absent port stays 0 in statusDocument, which is out of
// range, so absent and invalid values end up the same.
constexpr int64_t kDefaultGamePort = 7210;
constexpr int64_t kDefaultPolicyPort = 8843;
const char* const kDefaultAssetsPath = "/cdn_rus/";
// Compared byte for byte with the error text in the login reply, so it must stay exactly as the
// server writes it.
const char* const kWrongCredentials = "Sai tài khoản hoặc mật khẩu";
const char* const kBadLoginReply =
    "Máy chủ trả về tên tài khoản hoặc mã đăng nhập không hợp lệ. Vui lòng báo cho quản trị "
    "máy chủ.";

outcome::error noConnection(const std::string& address) {
  return outcome::error::user("Không kết nối được máy chủ " + address +
                              ". Kiểm tra địa chỉ máy chủ và kết nối mạng.");
}

outcome::error notGameServer(const std::string& address, int status) {
  return outcome::error::user("Địa chỉ " + address + " không phải máy chủ Quellmar (HTTP " +
                              std::to_string(status) + ").");
}

// Reads the status document as a stream of events, so that nesting depth costs no stack and
// every occurrence of a member is type-checked, duplicates included (the last one wins).
class statusReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  statusDocument doc;

  // A handler that returns false stops the parser; this is how one member of the wrong type
  // rejects the whole document.
  bool null() override { return value(kind::null); }
  bool boolean(bool) override { return value(kind::other); }
  bool number_integer(number_integer_t v) override { return integer(v); }
  bool number_unsigned(number_unsigned_t v) override {
    // The parser reports non-negative integers as unsigned. 9223372036854775808 does not fit
    // int64_t, so it counts as kind::other: refused for "gamePort", harmless under an unknown
    // name.
    if (v > uint64_t(std::numeric_limits<int64_t>::max())) return value(kind::other);
    return integer(int64_t(v));
  }
  // A fraction or an exponent, or a value beyond 64 bits.
  bool number_float(number_float_t, const string_t&) override { return value(kind::other); }
  bool string(string_t& s) override {
    // Kept aside because value() passes on only the kind; assign() moves the text to its field if
    // one wants it.
    text_ = std::move(s);
    return value(kind::text);
  }
  bool binary(binary_t&) override { return value(kind::other); }
  bool start_object(std::size_t) override { return open(kind::object); }
  bool start_array(std::size_t) override { return open(kind::array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (skip_ > 0) return true;
    // Reset before matching, or an unknown key would inherit the previous member: in
    // {"gamePort":1,"x":"a"} the text would be checked as a port and refuse the document.
    field_ = member::unknown;
    if (where_ == place::document) {
      const std::pair<const char*, member> names[] = {
          {"online", member::online},         {"name", member::name},
          {"gamePort", member::gamePort},     {"policyPort", member::policyPort},
          {"assetsPath", member::assetsPath}, {"servers", member::servers}};
      for (auto& [n, m] : names)
        if (ascii::equalFold(n, k)) field_ = m;
    } else if (where_ == place::element) {
      if (ascii::equalFold("name", k)) field_ = member::serverName;
      if (ascii::equalFold("state", k)) field_ = member::serverState;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class kind { null, integer, text, object, array, other };
  // The way through a document is start, document, servers, element, then back out to done.
  // Ignored containers have no place of their own; skip_ alone tracks them.
  enum class place { start, document, servers, element, done };
  enum class member {
    unknown,
    online,
    name,
    gamePort,
    policyPort,
    assetsPath,
    servers,
    serverName,
    serverState
  };

  bool integer(int64_t v) {
    int_ = v;
    return value(kind::integer);
  }

  // A scalar value, or the start of a container (then open() has already been told).
  bool value(kind k) {
    // Inside an ignored container nothing is type-checked or stored.
    if (skip_ > 0) return true;
    switch (where_) {
      case place::start:
        if (k != kind::null) return false;  // a top-level null reads as an empty object
        // finish() does not run on this path, so doc keeps its initial values and hasServer stays
        // false.
        where_ = place::done;
        return true;
      case place::servers:
        if (k != kind::null) return false;  // elements are objects; null is an empty one
        // A null element still counts as a server: [null, {"name":"a"}] gives hasServer with an
        // empty name, because only the first element is kept.
        addServer();
        return true;
      case place::document:
      case place::element:
        return assign(k);
      case place::done:
        return false;
    }
    return false;
  }

  bool assign(kind k) {
    // An unknown member may have any scalar type, so this test comes before the type checks.
    if (field_ == member::unknown) return true;
    if (k == kind::null) return true;  // null keeps the field
    switch (field_) {
      case member::online:
      case member::gamePort:
      case member::policyPort: {
        if (k != kind::integer) return false;
        int64_t& f = field_ == member::online     ? doc.online
                     : field_ == member::gamePort ? doc.gamePort
                                                  : doc.policyPort;
        f = int_;
        return true;
      }
      case member::name:
      case member::assetsPath:
      case member::serverName:
      case member::serverState: {
        if (k != kind::text) return false;
        if (field_ == member::name) doc.name = std::move(text_);
        if (field_ == member::assetsPath) doc.assetsPath = std::move(text_);
        // first_ is null from the second element on, so those names and states are still
        // type-checked but then dropped.
        if (field_ == member::serverName && first_) first_->first = std::move(text_);
        if (field_ == member::serverState && first_) first_->second = std::move(text_);
        return true;
      }
      default:
        return false;  // "servers" as a scalar
    }
  }

  void addServer() {
    ++count_;
    // At most one entry is ever stored, so the vector never grows under first_. Every element
    // passes through here before its members are read, which also replaces a pointer left over
    // from a cleared list.
    if (count_ == 1) servers_.emplace_back();
    first_ = count_ == 1 ? &servers_.back() : nullptr;
  }

  bool open(kind k) {
    if (skip_ > 0) {
      // Counts depth only: for "x":{"a":[1]} skip_ goes 1, 2, 1, 0, and reading resumes at 0.
      ++skip_;
      return true;
    }
    switch (where_) {
      case place::start:
        if (k != kind::object) return false;
        where_ = place::document;
        return true;
      case place::document:
        if (field_ == member::unknown) {
          skip_ = 1;
          return true;
        }
        if (field_ != member::servers || k != kind::array) return false;
        // A later "servers" replaces an earlier one.
        servers_.clear();
        count_ = 0;
        where_ = place::servers;
        return true;
      case place::servers:
        if (k != kind::object) return false;
        addServer();
        where_ = place::element;
        field_ = member::unknown;
        return true;
      case place::element:
        // The known members of an element are both strings, so a container can only belong to an
        // unknown one.
        if (field_ != member::unknown) return false;
        skip_ = 1;
        return true;
      case place::done:
        return false;
    }
    return false;
  }

  bool close() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    switch (where_) {
      case place::document:
        where_ = place::done;
        // Copied only when the document closes, so the last "servers" decides:
        // {"servers":[{"name":"a"}],"servers":[]} ends with hasServer false.
        finish();
        return true;
      case place::servers:
        where_ = place::document;
        field_ = member::unknown;
        return true;
      case place::element:
        where_ = place::servers;
        return true;
      default:
        return false;
    }
  }

  void finish() {
    doc.hasServer = !servers_.empty();
    if (doc.hasServer) {
      doc.serverName = servers_.front().first;
      doc.serverState = servers_.front().second;
    }
  }

  place where_ = place::start;
  member field_ = member::unknown;
  // Open containers within an ignored value; 0 while members are being read.
  int skip_ = 0;
  int64_t int_ = 0;
  std::string text_;
  std::vector<std::pair<std::string, std::string>> servers_;  // {name, state}, the first only
  std::pair<std::string, std::string>* first_ = nullptr;
  size_t count_ = 0;
};

// U+0000 to U+001F: never part of a name, token or path, and a zero cuts a command line short.
bool hasControlChar(std::string_view s) {
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative where char is signed and pass
  // for control characters.
  for (unsigned char c : s)
    if (c < 0x20) return true;
  return false;
}

// A token that is a dot segment, "." or "..", spelled plainly or with "%2e": in the movie's
// address it would move the path to another folder, while "-Pgamepath=" keeps it as written.
bool isDotSegment(std::string_view token) {
  // Only "%2e" and "%2E" are decoded, which is enough to compare with the two dot segments: "%2E."
  // becomes ".." and matches, "a%2e" becomes "a." and does not.
  std::string plain;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '%' && i + 2 < token.size() && token[i + 1] == '2' &&
        (token[i + 2] == 'e' || token[i + 2] == 'E')) {
      plain += '.';
      // The loop's own step takes the third character of the escape.
      i += 2;
    } else {
      plain += token[i];
    }
  }
  return plain == "." || plain == "..";
}

bool safeAssetsPath(const std::string& p) {
  // Requires a leading slash, so "/cdn" passes and "cdn/" does not. Control characters are a
  // separate test, made by statusFromAnswer.
  if (p.empty() || p[0] != '/') return false;
  return p.find_first_of(" \"'\\?#") == std::string::npos;
}

}  // namespace

std::optional<statusDocument> decodeStatusDocument(std::string_view body) {
  statusReader reader;
  if (!jsonfields::readJson(body, reader)) return std::nullopt;
  // Reached only after a complete read; a half-filled document from a failed one is never handed
  // out.
  return std::move(reader.doc);
}

server::info makeServerInfo(const std::string& address, const std::string& host,
                            const statusDocument& doc) {
  server::info s;
  s.server = address;
  s.base = httpBase(address);
  s.host = host;
  s.gamePort = doc.gamePort;
  s.policyPort = doc.policyPort;
  s.assetsPath = doc.assetsPath;
  s.online = doc.online;
  s.name = doc.name;
  // The first server's name and state win even when empty. Without a server, state keeps the
  // "online" that info starts with.
  if (doc.hasServer) {
    s.state = doc.serverState;
    s.name = doc.serverName;
  }
  // Both 0 and 70000 become 7210 here.
  if (s.gamePort < 1 || s.gamePort > 65535) s.gamePort = kDefaultGamePort;
  if (s.policyPort < 1 || s.policyPort > 65535) s.policyPort = kDefaultPolicyPort;
  if (!safeAssetsPath(s.assetsPath)) s.assetsPath = kDefaultAssetsPath;
  // back() needs a non-empty string, which the line above ensures. "/cdn" becomes "/cdn/".
  if (s.assetsPath.back() != '/') s.assetsPath += '/';
  return s;
}

http::request statusRequest(const std::string& address) {
  // The address is joined in unescaped, so it has to be the canonical form from normalizeServer.
  return {"GET", httpBase(address) + "/web/status", {}, ""};
}

outcome::of<info> statusFromAnswer(const normalizedServer& n,
                                   const outcome::of<http::response>& answer) {
  if (!answer) return noConnection(n.address);
  const http::response& res = *answer.value;
  if (res.status != 200) return notGameServer(n.address, res.status);
  std::optional<statusDocument> doc = decodeStatusDocument(res.body);
  // A 200 answer with an unreadable body gets the same message as a wrong status, and it then says
  // "HTTP 200".
  if (!doc) return notGameServer(n.address, res.status);
  // The asset path goes onto the player's command line, where a zero would end it early.
  if (hasControlChar(doc->assetsPath))
    return outcome::error::user("Máy chủ " + n.address +
                                " trả về đường dẫn tài nguyên không hợp lệ.");
  return makeServerInfo(n.address, n.host, *doc);
}

outcome::of<info> fetchStatus(http::client* http, const std::string& server) {
  outcome::of<normalizedServer> n = normalizeServer(server);
  // A rejected address returns its own error before anything is sent.
  if (!n) return *n.err;
  if (!http) return noConnection(n.value->address);
  return statusFromAnswer(*n.value, http->exchange(statusRequest(n.value->address)));
}

loginReply decodeLoginReply(std::string_view body) {
  // Starts as a refusal: if nothing can be read, ok stays false and decideLogin grants nothing,
  // even for status 200.
  loginReply r;
  jsonfields::decodeFields(
      body, {{"ok", &r.ok}, {"username", &r.username}, {"token", &r.token}, {"error", &r.error}});
  return r;
}

secret::text loginRequestBody(const std::string& username, const std::string& password) {
  std::string body;
  // Room for the worst case, so the body never moves to a bigger buffer and leaves no copy of the
  // password behind in the one it outgrew.
  body.reserve(32 + 6 * (username.size() + password.size()));
  body += "{\"username\":";
  jsonfields::appendJsonString(body, username);
  body += ",\"password\":";
  jsonfields::appendJsonString(body, password);
  body += "}";
  return secret::text(std::move(body));
}

outcome::of<loginGrant> decideLogin(int status, const loginReply& reply,
                                    const std::string& username) {
  // All three conditions are needed for a grant. Status 200 with ok but no token falls through to
  // the errors below, and without an error text ends as "HTTP 200".
  if (status == 200 && reply.ok && !reply.token.empty()) {
    // Both go onto the player's command line, where a zero would end it early.
    if (hasControlChar(reply.username) || hasControlChar(reply.token) || isDotSegment(reply.token))
      return outcome::error::user(kBadLoginReply);
    std::string name = reply.username.empty() ? unicode::toLowerUnicode(username) : reply.username;
    return outcome::of<loginGrant>::ok({std::move(name), reply.token});
  }
  // 429 and 409 are tested before reply.error, so their fixed messages replace whatever text the
  // server sent.
  if (status == 429)
    return outcome::error::user(
        "Bạn đã thử đăng nhập quá nhiều lần. Vui lòng đợi một phút rồi thử lại.");
  if (status == 409)
    return outcome::error::user(
        "Máy chủ đang bảo trì (không ở chế độ game). Vui lòng thử lại sau.");
  if (reply.error == kWrongCredentials)
    return outcome::error::user(std::string(kWrongCredentials) + ".");
  if (!reply.error.empty()) return outcome::error::user(reply.error);
  return outcome::error::user("Máy chủ trả lỗi HTTP " + std::to_string(status) + " khi đăng nhập.");
}

http::request loginRequest(const std::string& username, const std::string& password,
                           const server::info& info) {
  return {"POST", info.base + "/api/login", loginRequestBody(username, password),
          "application/json; charset=utf-8"};
}

outcome::of<loginGrant> loginFromAnswer(const outcome::of<http::response>& answer,
                                        const std::string& username, const server::info& info) {
  if (!answer) return noConnection(info.server);
  // The body is decoded whatever the status, because a refusal carries its reason in "error".
  return decideLogin(answer.value->status, decodeLoginReply(answer.value->body), username);
}

outcome::of<loginGrant> apiLogin(http::client* http, const std::string& username,
                                 const std::string& password, const server::info& info) {
  // A null client reads as a failed connection, as in fetchStatus.
  if (!http) return noConnection(info.server);
  return loginFromAnswer(http->exchange(loginRequest(username, password, info)), username, info);
}

}  // namespace server
