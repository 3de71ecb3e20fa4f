// The two exchanges with a game server: the status query and the login request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http.h"
#include "outcome.h"
#include "server_address.h"
#include "session.h"

namespace server {

// What a status answer's body says, as read by the strict rules: member names matched without
// regard to ASCII case, unknown members ignored, null keeps a field, and any member of the wrong
// type makes the whole document unreadable.
struct statusDocument {
  int64_t online = 0;
  std::string name;
  int64_t gamePort = 0;
  int64_t policyPort = 0;
  std::string assetsPath;
  bool hasServer = false;  // "servers" had at least one element; only the first is kept
  std::string serverName;
  std::string serverState;
};

// None when the body is empty, not JSON, has more than white space after the value, is neither
// an object nor null, or holds a member that does not fit its field.
std::optional<statusDocument> decodeStatusDocument(std::string_view body);

// The record for a normalised address and a decoded document, with ports and asset path made safe.
server::info makeServerInfo(const std::string& address, const std::string& host,
                            const statusDocument& doc);

// The request for "/web/status" at a normalised address.
http::request statusRequest(const std::string& address);

// The decision on the answer to that request (or on its failure) to a server whose address was
// accepted: the record, or the user error the player sees. Tools that make the request themselves
// reach the launcher's verdict here.
outcome::of<info> statusFromAnswer(const normalizedServer& n,
                                   const outcome::of<http::response>& answer);

// Asks server (as typed or stored) for "/web/status". Fails only with user errors.
outcome::of<server::info> fetchStatus(http::client* http, const std::string& server);

// A login answer, read leniently: whatever cannot be read counts as absent.
struct loginReply {
  bool ok = false;
  std::string username;
  std::string token;
  std::string error;
};

loginReply decodeLoginReply(std::string_view body);

// The request body: one JSON object with the two strings.
secret::text loginRequestBody(const std::string& username, const std::string& password);

struct loginGrant {
  std::string username;  // as the server spells it, or the given name in lower case
  std::string token;
};

// The decision on an answer to "/api/login".
outcome::of<loginGrant> decideLogin(int status, const loginReply& reply,
                                    const std::string& username);

// The login request for the server of info; its body, with the password, wipes itself.
http::request loginRequest(const std::string& username, const std::string& password,
                           const server::info& info);

// The decision on the answer to that request (or on its failure).
outcome::of<loginGrant> loginFromAnswer(const outcome::of<http::response>& answer,
                                        const std::string& username, const server::info& info);

// Posts the account name and password to info.base + "/api/login". Fails only with user errors.
outcome::of<loginGrant> apiLogin(http::client* http, const std::string& username,
                                 const std::string& password, const server::info& info);

}  // namespace server
