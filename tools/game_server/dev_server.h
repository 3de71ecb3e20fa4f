// The development game server: the launcher's HTTP API, web pages and game files on loopback,
// with switches that make it answer wrongly on purpose for tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How one route misbehaves; the default is the normal answer.
struct misbehaviour {
  int status = 0;                   // in place of the normal status code
  std::optional<std::string> body;  // in place of the normal body
  int delayMs = 0;                  // wait before answering
  int trickleMs = 0;                // send the body one byte at a time with this pause
  size_t padTo = 0;                 // spaces appended until the body is this long
  std::string redirect;             // answer 302 with this Location
  bool reset = false;               // drop the connection (RST) without answering
};

struct devServerOptions {
  int port = 8080;  // 0: any free port
  // Account name (matched without regard to case) to password; the reply spells the name
  // as it is written here.
  std::map<std::string, std::string> accounts;
  std::string name = "Quellmar (dev)";
  std::string state = "online";  // "maintenance" also refuses logins with 409
  int64_t online = 0;
  int64_t gamePort = 7210;
  int64_t policyPort = 8843;
  std::string assetsPath = "/cdn_rus/";
  std::string files;  // folder served as the game files; empty: a placeholder client
  // Listen for the game connection and the socket policy on free ports, and report those ports
  // in place of gamePort and policyPort.
  bool gameSockets = false;
  misbehaviour status, login;
};

struct seenRequest {
  std::string method;
  std::string target;  // path and query
  std::multimap<std::string, std::string> headers;
  std::string body;
};

class devServer {
 public:
  explicit devServer(devServerOptions o);
  ~devServer();
  devServer(const devServer&) = delete;
  devServer& operator=(const devServer&) = delete;

  // Binds to 127.0.0.1 and serves on a thread of its own; the port, or -1 when binding failed.
  // With gameSockets, the game and policy ports are bound first.
  int start();
  void stop();
  // From the next request on, the routes misbehave so and the status reports this state.
  void misbehave(const misbehaviour& status, const misbehaviour& login, const std::string& state);
  int port() const;
  std::vector<seenRequest> requests() const;

 private:
  struct impl;
  std::unique_ptr<impl> p_;
};

// Reads "name:password" lines ("#" starts a comment line) into the accounts.
bool readAccounts(const std::string& path, std::map<std::string, std::string>& accounts);
