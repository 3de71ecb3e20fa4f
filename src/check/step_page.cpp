// The three web pages the launcher opens in the player's browser.
#include "shown_text.h"
#include "steps.h"

namespace check {

// Any `what` other than "home" or "account" gets the password page's title, so a further page
// needs a case of its own here.
std::string pageTitle(std::string_view what, std::string_view path) {
  std::string name = what == "home"      ? "Trang chủ"
                     : what == "account" ? "Trang tài khoản"
                                         : "Trang đổi mật khẩu";
  return name + " (" + std::string(path) + ")";
}

step pageStep(const std::string& base, std::string_view what, std::string_view path,
              http::client& http) {
  step st;
  st.id = "page." + std::string(what);
  st.title = pageTitle(what, path);
  std::string url = base + std::string(path);
  st.facts["url"] = url;
  auto start = std::chrono::steady_clock::now();
  outcome::of<http::response> answer = http.exchange({"GET", url, {}, ""});
  // Taken before the outcome is examined, so a request that got no answer still reports how long
  // it waited.
  long long ms = msSince(start);
  st.facts["ms"] = ms;
  if (!answer) {
    st.result = verdict::warn;
    st.message = "không có trả lời sau " + std::to_string(ms) + " ms (" +
                 printable(answer.err->text()) + "): người chơi bấm liên kết sẽ thấy lỗi";
    return st;
  }
  int status = answer.value->status;
  st.facts["httpStatus"] = status;
  std::string head = "HTTP " + std::to_string(status) + " sau " + std::to_string(ms) + " ms";
  // Only 200 and the 3xx range leave `result` at its initial value: 302 is merely mentioned, while
  // 404 or 500 makes the step a warning. Getting no answer is also a warning, not a failure.
  if (status == 200) {
    st.message = head;
  } else if (status >= 300 && status < 400) {
    st.message = head + ": chuyển hướng, trình duyệt sẽ đi theo";
  } else {
    st.result = verdict::warn;
    st.message = head + ": người chơi bấm liên kết sẽ thấy trang lỗi";
  }
  return st;
}

}  // namespace check
