// quellmar-check: walks the launcher's road against a game server and says, step by step, what
// the launcher will do there and why.
#include "check_run.h"
#include "console.h"
#include "product.h"
#include "report_render.h"
#include "shown_text.h"

namespace {

const char* const kUsage =
    "Cách dùng: quellmar-check [--json] ĐỊA_CHỈ [TÀI_KHOẢN]\n"
    "Kiểm tra một máy chủ game như launcher Quellmar: địa chỉ, GET /web/status, đăng nhập\n"
    "POST /api/login, dòng lệnh trình chơi, tệp game Client.swf, cổng game, cổng chính sách\n"
    "và ba trang web. Mỗi bước một dòng: OK, WARN, FAIL hoặc SKIP, kèm lý do.\n"
    "Với TÀI_KHOẢN, mật khẩu được hỏi ở terminal (không hiện chữ) hoặc đọc từ dòng đầu của\n"
    "đầu vào chuẩn; không bao giờ nhận từ dòng lệnh. Không in mật khẩu; mã đăng nhập được che.\n"
    "  --json     kết quả dạng JSON, cho công cụ\n"
    "  --help     trợ giúp này\n"
    "  --version  phiên bản\n"
    "Mã thoát: 0 người chơi đăng nhập và vào game được; 1 có bước FAIL; 2 dòng lệnh sai;\n"
    "3 không có bước FAIL nhưng có bước bị bỏ qua (chưa cho tài khoản).\n";

int usageError(const std::string& why) {
  console::writeErr("quellmar-check: " + why + "\n" + kUsage);
  return check::kExitUsage;
}

}  // namespace

int checkMain(const std::vector<std::string>& args) {
  // Once "--" has been seen, options is false and every later argument counts as positional, even
  // one that starts with a dash or a second "--".
  bool json = false, options = true;
  std::vector<std::string> given;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--json") {
      json = true;
    } else if (options && (a == "--help" || a == "-h")) {
      // Acts as soon as it is reached: arguments after it are not looked at, but an unknown option
      // before it has already ended the run with a usage error.
      console::writeOut(kUsage);
      return 0;
    } else if (options && a == "--version") {
      console::writeOut("quellmar-check " QLM_VERSION "\n");
      return 0;
    } else if (options && a.size() > 1 && a[0] == '-') {
      // A lone "-" fails the size test above and is kept as a positional argument. The rejected
      // text goes through shown(), so control characters in it reach the terminal escaped.
      return usageError("không có tùy chọn " + check::shown(a));
    } else {
      given.push_back(a);
    }
  }
  if (given.empty()) return usageError("thiếu địa chỉ máy chủ");
  // Both count checks come before the password prompt and before any connection, so a mistyped
  // command line costs nothing.
  if (given.size() > 2) return usageError("thừa tham số; mật khẩu không bao giờ nhận từ dòng lệnh");

  check::checkTarget target;
  target.address = given[0];
  // Without an account, the account and password keep their defaults from checkTarget and nobody
  // is prompted.
  if (given.size() == 2) {
    target.account = given[1];
    target.password = console::readPassword("Mật khẩu của " + check::shown(given[1]) + ": ");
  }
  // checkTools receives plain pointers, so these two owners must stay in scope until runCheck has
  // returned. The probe client is made with kProbeDeadline, the launcher's with makeClient's
  // default.
  std::shared_ptr<http::client> launcherHttp = http::makeClient();
  std::shared_ptr<http::client> probeHttp = http::makeClient(check::kProbeDeadline);
  check::checkTools tools;
  tools.launcherHttp = launcherHttp.get();
  tools.probeHttp = probeHttp.get();
  tools.tcp = [](const std::string& host, int port, std::string_view send) {
    return probe::tcpExchange(host, port, send, check::kProbeDeadline);
  };
  check::report r = check::runCheck(target, tools);
  console::writeOut(json ? check::renderJson(r) : check::renderText(r));
  // The exit code comes from the report itself, so it is the same for text and JSON output.
  return r.exitCode();
}
