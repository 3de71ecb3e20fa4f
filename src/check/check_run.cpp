/*
 * Walks the address, status and login steps in turn, each needing what the one before it produced,
 * then probes the rest in parallel. The status step fills info and the login step fills grant;
 * where one is missing, the steps that depend on it are reported as skipped with the reason. The
 * parallel steps are joined before the report is returned.
 */
#include "check_run.h"

#include <future>
#include <vector>

#include "steps.h"
#include "web_targets.h"

namespace check {

namespace {

const char* const kNeedsStatus = "cần /web/status trả lời đúng trước";
const char* const kNeedsLogin = "cần đăng nhập được trước";
const char* const kNeedsAccount = "chưa cho tài khoản (quellmar-check ĐỊA_CHỈ TÀI_KHOẢN)";

}  // namespace

step skipped(std::string id, std::string title, std::string why) {
  step s;
  s.id = std::move(id);
  s.title = std::move(title);
  s.result = verdict::skip;
  s.message = "bỏ qua: " + why;
  return s;
}

long long msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

report runCheck(checkTarget& target, const checkTools& tools) {
  report r;
  r.typed = target.address;
  r.account = target.account.value_or("");
  // Taken over here, so that it is wiped when the check ends, whatever happens.
  secret::text password = std::move(target.password);

  outcome::of<server::normalizedServer> n = server::normalizeServer(target.address);
  r.steps.push_back(addressStep(target.address, n));

  std::optional<server::info> info;
  if (n.err)
    r.steps.push_back(skipped("status", "Trạng thái (GET /web/status)", "địa chỉ không hợp lệ"));
  else
    r.steps.push_back(statusStep(*n.value, *tools.launcherHttp, info));

  std::optional<server::loginGrant> grant;
  const char* loginTitle = "Đăng nhập (POST /api/login)";
  if (!info)
    r.steps.push_back(skipped("login", loginTitle, kNeedsStatus));
  else if (!target.account)
    r.steps.push_back(skipped("login", loginTitle, kNeedsAccount));
  else
    r.steps.push_back(loginStep(*info, *target.account, password, *tools.launcherHttp, grant));
  // Nothing after the login needs the password, so it goes before the probes start, also when the
  // login was skipped.
  password.clear();

  session::login s;
  if (grant) {
    s.info = *info;
    s.username = grant->username;
    s.token = grant->token;
  }
  // The earliest missing link is named: without info the status is the reason, even if no account
  // was given either.
  const char* noLogin = !info ? kNeedsStatus : !target.account ? kNeedsAccount : kNeedsLogin;

  // What the player program, the game client and the browser reach, at once: none of it depends
  // on the others, and each has its own deadline.
  std::vector<std::future<step>> later;
  // The tasks hold references to s, info and tools, so these must not change until the futures are
  // done. The futures' destructors wait too, and later is destroyed before s and info, so an early
  // exit by exception leaves no task with dangling references.
  auto run = [&](auto f) { later.push_back(std::async(std::launch::async, f)); };
  if (grant) {
    r.steps.push_back(commandLineStep(s));
    run([&] { return gameFilesStep(s, *tools.probeHttp); });
  } else {
    r.steps.push_back(skipped("commandLine", "Dòng lệnh trình chơi", noLogin));
    r.steps.push_back(skipped("gameFiles", "Tệp game (Game/Client.swf)", noLogin));
  }
  if (info) {
    run([&] { return gamePortStep(*info, tools); });
    run([&] { return policyPortStep(*info, tools); });
    // p is copied into the task, which can outlive this turn of the loop.
    for (const web::serverPage& p : web::kServerPages)
      run([&, p] { return pageStep(info->base, p.what, p.path, *tools.probeHttp); });
  } else {
    r.steps.push_back(skipped("gamePort", "Cổng game", kNeedsStatus));
    r.steps.push_back(skipped("policyPort", "Cổng chính sách", kNeedsStatus));
    for (const web::serverPage& p : web::kServerPages)
      r.steps.push_back(
          skipped("page." + std::string(p.what), pageTitle(p.what, p.path), kNeedsStatus));
  }
  // Collected in starting order, not in order of completion, so the report reads the same on every
  // run; an exception thrown in a step comes out here.
  for (auto& f : later) r.steps.push_back(f.get());
  return r;
}

}  // namespace check
