// POST /api/login: the answer as the launcher reads it and the sentence the player would see.
#include "commands.h"
#include "shown_text.h"
#include "steps.h"

namespace check {

// grant is filled only when the login is accepted; each earlier return leaves it as the caller
// passed it.
step loginStep(const server::info& info, const std::string& account, const secret::text& password,
               http::client& http, std::optional<server::loginGrant>& grant) {
  step s;
  s.id = "login";
  s.title = "Đăng nhập (POST /api/login)";
  s.facts["account"] = account;
  // A refused account or password ends the step here, before any request is sent. The accepted
  // form in user.value is what gets sent and what the answer is judged with.
  outcome::of<std::string> user = commands::loginAccount(account, password.str());
  if (!user) {
    s.result = verdict::fail;
    s.message = "người chơi thấy " + shown(user.err->text());
    return s;
  }

  http::request req = server::loginRequest(*user.value, password.str(), info);
  auto start = std::chrono::steady_clock::now();
  outcome::of<http::response> answer = http.exchange(req);
  long long ms = msSince(start);
  // Called even when there was no answer, because it also supplies the sentence the player would
  // see. The branch below therefore relies on it returning an error for a missing answer.
  outcome::of<server::loginGrant> decided = server::loginFromAnswer(answer, *user.value, info);
  s.facts["ms"] = ms;
  if (!answer) {
    s.result = verdict::fail;
    s.message = "người chơi thấy " + shown(decided.err->text()) + " — không có trả lời sau " +
                std::to_string(ms) + " ms: " + printable(answer.err->text());
    return s;
  }

  const http::response& res = *answer.value;
  // Decoded separately from the decision above, so the fields can be reported even when the login
  // is refused.
  server::loginReply reply = server::decodeLoginReply(res.body);
  std::string head = "HTTP " + std::to_string(res.status) + " sau " + std::to_string(ms) + " ms";
  s.facts["httpStatus"] = res.status;
  // The token appears only masked, with its length beside it, so a truncated or empty one can
  // still be noticed.
  s.facts["reply"] = {{"ok", reply.ok},
                      {"username", reply.username},
                      {"token", reply.token.empty() ? "" : maskToken(reply.token)},
                      {"tokenLength", reply.token.size()},
                      {"error", reply.error}};
  std::string read = "ok " + std::string(reply.ok ? "true" : "false") + ", username " +
                     shown(reply.username) + ", token " +
                     (reply.token.empty() ? std::string("trống")
                                          : maskToken(reply.token) + " (" +
                                                std::to_string(reply.token.size()) + " byte)") +
                     ", error " + shown(reply.error);
  s.details.push_back("launcher đọc được: " + read);

  if (!decided) {
    s.result = verdict::fail;
    s.message = "người chơi thấy " + shown(decided.err->text()) + " — " + head;
    // Adds a cause where one can be told from the reply. The second case is a 200 with ok and a
    // token that was still refused, which leaves the content of the fields. Other refusals show
    // just the status and time.
    if (res.status >= 300 && res.status < 400)
      s.message += ": máy chủ chuyển hướng, launcher không đi theo chuyển hướng";
    else if (res.status == 200 && reply.ok && !reply.token.empty())
      s.message += ": “username” hoặc “token” có ký tự điều khiển, hoặc “token” là “.” hay “..”";
    return s;
  }

  grant = *decided.value;
  s.facts["username"] = grant->username;
  s.message = head + "; tài khoản " + shown(grant->username) + ", mã đăng nhập " +
              maskToken(grant->token) + " (" + std::to_string(grant->token.size()) + " byte)";
  // Collected first, then joined to the message with "; ". One warning is enough to turn the
  // verdict to WARN; with none it keeps the step's default.
  std::vector<std::string> warnings;
  if (reply.username.empty())
    warnings.push_back("máy chủ không gửi “username”: launcher dùng tên đã gõ, viết thường");
  // ms is compared with a bare count, so kSlow has to be in milliseconds. The deadline is divided
  // by 1000 as an integer, so a part of a second is dropped.
  if (ms > kSlow.count())
    warnings.push_back("chậm: launcher bỏ cuộc sau " +
                       std::to_string(http::kDeadline.count() / 1000) + " giây");
  for (const std::string& w : warnings) {
    s.result = verdict::warn;
    s.message += "; " + w;
  }
  return s;
}

}  // namespace check
