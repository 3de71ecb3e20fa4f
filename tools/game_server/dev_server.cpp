/*
 * Runs a small HTTP server on a thread of its own that answers the status, login, page and game
 * file requests of a launcher under development. Each request is first recorded, then routed.
 * Status and login take a copy of their route's current misbehaviour and pass their normal answer
 * through one function that delays, resets, redirects, replaces, pads or trickles it. A successful
 * login adds a token to a shared set, and the game file route serves only paths that carry such a
 * token. Stopping wakes the handlers that are pausing and then joins the thread.
 */
#include "dev_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "game_sockets.h"
#include "unicode_lower.h"

using namespace unicode;

namespace {

std::string page(const std::string& title, const std::string& text) {
  return "<!doctype html><html lang=\"vi\"><meta charset=\"utf-8\"><title>" + title +
         "</title><h1>" + title + "</h1><p>" + text + "</p></html>";
}

// The connection a request came on, found by its two ends, so it can be dropped with an RST:
// the socket gets a zero linger and is replaced under its descriptor by a fresh unconnected one,
// which cpp-httplib then writes to (in vain) and closes as usual.
void resetConnection(const httplib::Request& req, int serverPort) {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return;
  // The numbers are collected before any is touched, since the loop below opens and closes
  // descriptors itself. The entries "." and ".." become 0, which is tested like the others.
  std::vector<int> fds;
  while (dirent* e = readdir(d)) fds.push_back(std::atoi(e->d_name));
  closedir(d);
  for (int fd : fds) {
    sockaddr_in local{}, peer{};
    socklen_t ll = sizeof local, pl = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0)
      continue;
    // The direction matters when the client lives in the same process: with the server on 8080 and
    // the client on 50000, the server's end is local 8080 and peer 50000, while the client's own
    // descriptor has them the other way round and is passed over. A listening socket has no peer
    // and already failed above.
    if (local.sin_family != AF_INET || ntohs(local.sin_port) != serverPort ||
        ntohs(peer.sin_port) != req.remote_port)
      continue;
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    int dummy = socket(AF_INET, SOCK_STREAM, 0);
    if (dummy >= 0) {
      // dup2 closes the old socket, which sends the RST, and keeps the number taken, so the
      // library's later close cannot hit a descriptor opened meanwhile by another thread.
      dup2(dummy, fd);
      close(dummy);
    }
    return;
  }
}

// The entry of the request this server thread is handling, in its server's list.
thread_local size_t currentSeen = 0;

}  // namespace

// The server's state, used by the library's handler threads and by the caller's. mu guards the
// recorded requests and the tokens, behaviourMu the two routes' switches and the state; the other
// options are not written once the server listens.
struct devServer::impl {
  devServerOptions o;
  httplib::Server srv;
  std::thread thread;
  int port = -1;
  std::atomic<bool> stopping{false};
  mutable std::mutex mu;
  std::vector<seenRequest> seen;
  std::set<std::string> tokens;
  gameSockets sockets;

  // Where the game files are: the asset path with the "/" the launcher appends when it is missing.
  std::string filesPrefix() const {
    // "/game" and "/game/" both give "/game/k/", and an empty path gives "/k/".
    std::string p = o.assetsPath;
    if (!p.ends_with('/')) p += '/';
    return p + "k/";
  }

  // Sleeps in steps of 10 ms so that stop() is not held up by a long delay; false means the server
  // is stopping and the answer should be given up.
  bool pause(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stopping;
  }

  // The normal answer, changed by the route's switches.
  void answer(const httplib::Request& req, httplib::Response& res, const misbehaviour& m,
              int status, std::string body) {
    // The order decides which switch wins: a status switch replaces the redirect's 302, a body
    // switch fills the body the redirect emptied, and the padding comes last so that it also
    // lengthens a replaced body.
    if (m.delayMs > 0 && !pause(m.delayMs)) return;
    if (m.reset) {
      resetConnection(req, port);
      return;
    }
    if (!m.redirect.empty()) {
      status = 302;
      res.set_header("Location", m.redirect);
      body.clear();
    }
    if (m.status) status = m.status;
    if (m.body) body = *m.body;
    if (body.size() < m.padTo) body.append(m.padTo - body.size(), ' ');
    res.status = status;
    if (m.trickleMs <= 0) {
      res.set_content(body, "application/json; charset=utf-8");
      return;
    }
    // The provider runs after this function has returned, so it shares ownership of the text. It
    // sends one byte for each call, at the offset the library has reached: 200 bytes at 50 ms take
    // about 10 s.
    auto text = std::make_shared<std::string>(std::move(body));
    int ms = m.trickleMs;
    res.set_content_provider(text->size(), "application/json; charset=utf-8",
                             [this, text, ms](size_t offset, size_t, httplib::DataSink& sink) {
                               if (!pause(ms)) return false;
                               return sink.write(text->data() + offset, 1);
                             });
  }

  // What misbehave() changes while requests are answered; each request reads it once.
  std::mutex behaviourMu;
  std::pair<misbehaviour, std::string> behaviour(const misbehaviour& route) {
    // The route is passed by reference and copied only under the lock, so the switches and the
    // state come from the same misbehave() call.
    std::lock_guard lock(behaviourMu);
    return {route, o.state};
  }

  std::string statusBody(const std::string& state) {
    nlohmann::json doc = {
        {"online", o.online},         {"name", o.name},
        {"gamePort", o.gamePort},     {"policyPort", o.policyPort},
        {"assetsPath", o.assetsPath}, {"servers", {{{"name", o.name}, {"state", state}}}}};
    return doc.dump();
  }

  // cpp-httplib reads a body after the pre-routing handler has recorded the request: the body
  // joins its entry once the route's handler has it.
  void recordBody(const httplib::Request& req) {
    std::lock_guard lock(mu);
    if (currentSeen < seen.size()) seen[currentSeen].body = req.body;
  }

  void login(const httplib::Request& req, httplib::Response& res) {
    recordBody(req);
    auto [m, state] = behaviour(o.login);
    auto reply = [&](int status, nlohmann::json j) { answer(req, res, m, status, j.dump()); };
    if (state == "maintenance") return reply(409, {{"ok", false}, {"error", "Đang bảo trì"}});
    // Parsing without exceptions turns malformed JSON into a discarded value, which is not an
    // object and so gets the 400 below.
    nlohmann::json in = nlohmann::json::parse(req.body, nullptr, false);
    if (!in.is_object() || !in.contains("username") || !in["username"].is_string() ||
        !in.contains("password") || !in["password"].is_string())
      return reply(400, {{"ok", false}, {"error", "Yêu cầu không hợp lệ"}});
    std::string user = in["username"], password = in["password"];
    for (const auto& [name, pw] : o.accounts) {
      // The name matches in any case, the password only exactly; the reply carries the name as the
      // account spells it.
      if (unicode::toLowerUnicode(name) != unicode::toLowerUnicode(user) || pw != password)
        continue;
      std::random_device rd;
      std::ostringstream token;
      // Four draws of eight hex digits make 32 characters. The width applies to one output only,
      // so it is set each time, and the fill keeps leading zeros: 0x2a becomes 0000002a.
      for (int i = 0; i < 4; ++i) token << std::hex << std::setw(8) << std::setfill('0') << rd();
      {
        std::lock_guard lock(mu);
        tokens.insert(token.str());
      }
      return reply(200, {{"ok", true}, {"username", name}, {"token", token.str()}});
    }
    reply(401, {{"ok", false}, {"error", "Sai tài khoản hoặc mật khẩu"}});
  }

  // assetsPath + "k/" + token + "/" + file: only for a token this server gave out.
  void gameFile(const httplib::Request& req, httplib::Response& res) {
    // The caller has checked the prefix. With "/game/k/", the path "/game/k/ab12/Game/Client.swf"
    // gives the token "ab12" and the file "Game/Client.swf"; without a further slash the file is
    // empty.
    std::string rest = req.path.substr(filesPrefix().size());
    auto slash = rest.find('/');
    std::string token = rest.substr(0, slash);
    std::string file = slash == std::string::npos ? "" : rest.substr(slash + 1);
    bool known;
    {
      std::lock_guard lock(mu);
      known = tokens.count(token) > 0;
    }
    if (!known) {
      res.status = 403;
      return;
    }
    if (file.empty() || file.find("..") != std::string::npos || file[0] == '/') {
      res.status = 404;
      return;
    }
    if (o.files.empty()) {
      if (file == "Game/Client.swf")
        return res.set_content("FWS placeholder", "application/x-shockwave-flash");
      res.status = 404;
      return;
    }
    std::ifstream f(o.files + "/" + file, std::ios::binary);
    if (!f) {
      res.status = 404;
      return;
    }
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    res.set_content(bytes, file.ends_with(".swf") ? "application/x-shockwave-flash"
                                                  : "application/octet-stream");
  }
};

devServer::devServer(devServerOptions o) : p_(std::make_unique<impl>()) {
  p_->o = std::move(o);
}

devServer::~devServer() {
  stop();
}

int devServer::start() {
  impl& p = *p_;
  // The sockets start first because the status answer reports the ports they got.
  if (p.o.gameSockets) {
    if (!p.sockets.start()) return -1;
    p.o.gamePort = p.sockets.gamePort();
    p.o.policyPort = p.sockets.policyPort();
  }
  // Recorded before the answer, so a test that got its answer sees its request.
  p.srv.set_pre_routing_handler([&p](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(p.mu);
    // The size before the push is the new entry's index; one lock over both steps keeps two
    // requests from taking the same one.
    currentSeen = p.seen.size();
    p.seen.push_back(
        {req.method, req.target,
         std::multimap<std::string, std::string>(req.headers.begin(), req.headers.end()),
         req.body});
    return httplib::Server::HandlerResponse::Unhandled;
  });
  p.srv.Get("/web/status", [&p](const httplib::Request& req, httplib::Response& res) {
    auto [m, state] = p.behaviour(p.o.status);
    p.answer(req, res, m, 200, p.statusBody(state));
  });
  p.srv.Post("/api/login",
             [&p](const httplib::Request& req, httplib::Response& res) { p.login(req, res); });
  p.srv.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(page("Quellmar", "Máy chủ phát triển."), "text/html; charset=utf-8");
  });
  p.srv.Get("/tai-khoan", [](const httplib::Request& req, httplib::Response& res) {
    bool pw = req.get_param_value("tab") == "doi-mat-khau";
    res.set_content(page(pw ? "Đổi mật khẩu" : "Tài khoản", "Trang của máy chủ phát triển."),
                    "text/html; charset=utf-8");
  });
  // Registered last because the library tries the patterns in order and this one matches every
  // path.
  p.srv.Get(".*", [&p](const httplib::Request& req, httplib::Response& res) {
    if (req.path.rfind(p.filesPrefix(), 0) == 0) return p.gameFile(req, res);
    res.status = 404;
  });

  // Loopback only: a development server has no business on other interfaces.
  if (p.o.port == 0) {
    p.port = p.srv.bind_to_any_port("127.0.0.1");
  } else {
    p.port = p.srv.bind_to_port("127.0.0.1", p.o.port) ? p.o.port : -1;
  }
  if (p.port < 0) return -1;
  p.thread = std::thread([&p] { p.srv.listen_after_bind(); });
  return p.port;
}

void devServer::stop() {
  // Before the check below, so that the sockets are also stopped when start() opened them but
  // could not bind the HTTP port.
  p_->sockets.stop();
  if (!p_->thread.joinable()) return;
  // Set before the join, which waits for the handlers still running: a paused one sees the flag
  // and returns early.
  p_->stopping = true;
  p_->srv.stop();
  p_->thread.join();
}

void devServer::misbehave(const misbehaviour& status, const misbehaviour& login,
                          const std::string& state) {
  std::lock_guard lock(p_->behaviourMu);
  p_->o.status = status;
  p_->o.login = login;
  p_->o.state = state;
}

int devServer::port() const {
  return p_->port;
}

std::vector<seenRequest> devServer::requests() const {
  std::lock_guard lock(p_->mu);
  return p_->seen;
}

bool readAccounts(const std::string& path, std::map<std::string, std::string>& accounts) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto colon = line.find(':');
    // The first colon splits the line, so "an:b:c" is the name "an" with the password "b:c", and
    // "an:" has an empty password. A later line for the same name replaces the earlier one.
    if (colon == std::string::npos || colon == 0) continue;
    accounts[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return true;
}
