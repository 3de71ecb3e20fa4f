/*
 * Builds the report for human readers: a heading with the server and optional account, one
 * labelled line per step with its details indented, and a closing outcome line. The outcome
 * follows the report's exit code, while the counts it mentions are taken from the step verdicts.
 */
#include "product.h"
#include "report_render.h"
#include "shown_text.h"

namespace check {

namespace {

std::string outcomeLine(const report& r) {
  int failed = 0, warned = 0;
  for (const step& s : r.steps) {
    // Each comparison adds 0 or 1.
    failed += s.result == verdict::fail;
    warned += s.result == verdict::warn;
  }
  switch (r.exitCode()) {
    case kExitPlayable:
      return "KẾT QUẢ: người chơi đăng nhập và vào game được" +
             (warned ? "; xem " + std::to_string(warned) + " dòng WARN" : std::string()) + ".";
    case kExitFailed:
      return "KẾT QUẢ: người chơi chưa chơi được: " + std::to_string(failed) +
             " bước FAIL, sửa từ bước FAIL đầu tiên.";
    default:
      return "KẾT QUẢ: không có bước FAIL, nhưng chưa kiểm tra hết (các dòng SKIP); chạy lại với "
             "một tài khoản để biết người chơi có vào game được không.";
  }
}

}  // namespace

std::string renderText(const report& r) {
  std::string out = "quellmar-check " QLM_VERSION ": máy chủ " + shown(r.typed);
  if (!r.account.empty()) out += ", tài khoản " + shown(r.account);
  out += "\n";
  for (const step& s : r.steps) {
    std::string label = verdictLabel(s.result);
    // Pads the label to six columns so that titles line up: "OK" gets four spaces, "FAIL" two. A
    // label longer than six bytes would be cut.
    label.resize(6, ' ');
    out += label + s.title + ": " + s.message + "\n";
    for (const std::string& d : s.details) out += "        " + d + "\n";
  }
  out += outcomeLine(r) + "\n";
  return out;
}

}  // namespace check
