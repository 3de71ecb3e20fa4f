// The player's command line, the game files it loads, and the two ports the game client reaches.
#include "launch_args.h"
#include "settings.h"
#include "shown_text.h"
#include "socket_policy.h"
#include "steps.h"

namespace check {

namespace {

#ifdef _WIN32
const char* const kPlayer = "ruffle.exe";
#else
const char* const kPlayer = "ruffle";
#endif

// Letters only, so that escaping leaves it as it is; replaced by the masked token for showing.
const char* const kTokenMark = "QLMTOKENMARK";

// The parts are joined with no separators, so assetsPath must bring its own slashes: "/cdn_rus/"
// gives "/cdn_rus/k/" and then the escaped token. The result holds the real token and has to be
// masked before it is shown.
std::string movieUrl(const session::login& s) {
  return s.info.base + s.info.assetsPath + "k/" + launch::escapePathSegment(s.token) +
         "/Game/Client.swf";
}

// Puts the mask of the real token wherever the mark stands. The search resumes after the inserted
// mask.
std::string masked(std::string text, const std::string& token) {
  std::string mask = maskToken(token);
  for (std::size_t at = text.find(kTokenMark); at != std::string::npos;
       at = text.find(kTokenMark, at + mask.size()))
    text.replace(at, std::string_view(kTokenMark).size(), mask);
  return text;
}

// For display only. An argument with a space, tab or quote, or an empty one, is wrapped in double
// quotes with inner double quotes escaped: a"b becomes "a\"b".
std::string quotedArg(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"'") == std::string::npos) return printable(a);
  std::string q = "\"";
  for (char c : printable(a)) q += c == '"' ? std::string("\\\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

step commandLineStep(const session::login& s) {
  step st;
  st.id = "commandLine";
  st.title = "Dòng lệnh trình chơi";
  // The launcher's defaults: a window, the default quality; the size is the launcher's own choice
  // for the player's screen, so the base size stands for it here.
  session::login marked = s;
  // The arguments are built from a copy carrying the mark, so the real token never enters them and
  // cannot leak through the facts or details below.
  marked.token = kTokenMark;
  std::vector<std::string> args =
      launch::ruffleArgs(marked, false, settings::kDefaultQuality, launch::gameWindowSize{});
  std::string line = kPlayer;
  // Taken by reference so that the masked text replaces the original in args, which the facts and
  // message below reuse.
  for (std::string& a : args) {
    a = masked(a, s.token);
    line += " " + quotedArg(a);
  }
  st.facts["program"] = kPlayer;
  st.facts["arguments"] = args;
  // Relies on ruffleArgs returning at least one argument, with the movie last.
  st.facts["movie"] = args.back();
  st.message = std::to_string(args.size()) + " tham số; phim " + printable(args.back());
  st.details.push_back(line);
  st.details.push_back(
      "(cửa sổ, chất lượng “" + std::string(settings::kDefaultQuality) +
      "”; launcher chọn --width và --height theo màn hình của người chơi; mã đăng nhập đã che)");
  // Escaping changes the token exactly when some character in it needs it, so comparing the two
  // forms is enough.
  if (launch::escapePathSegment(s.token) != s.token)
    st.details.push_back("mã đăng nhập có ký tự được mã hoá %XX trong đường dẫn");
  return st;
}

step gameFilesStep(const session::login& s, http::client& http) {
  step st;
  st.id = "gameFiles";
  st.title = "Tệp game (Game/Client.swf)";
  std::string url = movieUrl(s);
  // The request below uses the real URL; only this masked copy goes into the report.
  st.facts["url"] = withoutToken(url, s.token);
  // A steady clock keeps the measured time right even if the system time is adjusted during the
  // request.
  auto start = std::chrono::steady_clock::now();
  outcome::of<http::response> answer = http.exchange({"GET", url, {}, ""});
  long long ms = msSince(start);
  st.facts["ms"] = ms;
  if (!answer) {
    st.result = verdict::fail;
    // The error text may quote the URL, so the token is masked first. printable() may cut or
    // escape the text, after which a token could no longer be found whole.
    st.message = "không có trả lời sau " + std::to_string(ms) +
                 " ms: " + printable(withoutToken(answer.err->text(), s.token)) +
                 "; trình chơi sẽ không tải được game";
    return st;
  }
  const http::response& res = *answer.value;
  st.facts["httpStatus"] = res.status;
  std::string head = "HTTP " + std::to_string(res.status) + " sau " + std::to_string(ms) + " ms";
  // Tested before the check for 200, which would otherwise turn a redirect into a FAIL.
  if (res.status >= 300 && res.status < 400) {
    st.result = verdict::warn;
    st.message = head + ": chuyển hướng; trình chơi đi theo, nhưng nội dung chưa được kiểm tra";
    return st;
  }
  // Any other status fails, including other 2xx codes such as 204 or 206.
  if (res.status != 200) {
    st.result = verdict::fail;
    st.message = head + ": trình chơi sẽ không tải được game";
    return st;
  }
  // A body shorter than three bytes gives a shorter view, which matches no signature. The view
  // points into res.body, so it is copied into a string for the facts.
  std::string_view sig = std::string_view(res.body).substr(0, 3);
  const char* kindText = sig == "FWS"   ? "SWF không nén"
                         : sig == "CWS" ? "SWF nén zlib"
                         : sig == "ZWS" ? "SWF nén LZMA"
                                        : nullptr;
  if (!kindText) {
    st.result = verdict::fail;
    st.message = head + " nhưng không phải tệp SWF: bắt đầu bằng " +
                 (res.body.empty() ? std::string("(trống)")
                                   : shown(std::string_view(res.body).substr(0, 16)));
    return st;
  }
  st.facts["signature"] = std::string(sig);
  st.message = head + ", bắt đầu bằng " + std::string(sig) + " (" + kindText + ")";
  return st;
}

step gamePortStep(const server::info& info, const checkTools& tools) {
  step st;
  st.id = "gamePort";
  st.title = "Cổng game";
  std::string where = info.host + ":" + std::to_string(info.gamePort);
  st.facts["host"] = info.host;
  st.facts["port"] = info.gamePort;
  // Nothing is sent and any received bytes are ignored: a successful connection is all this step
  // asks for.
  probe::tcpReply r = tools.tcp(info.host, int(info.gamePort), {});
  st.facts["ms"] = r.took.count();
  if (!r.connected) {
    st.result = verdict::fail;
    st.message = where + ": không kết nối TCP được (" + printable(r.error) +
                 "); trò chơi sẽ không vào được máy chủ";
    return st;
  }
  st.message = where + ": kết nối TCP được sau " + std::to_string(r.took.count()) + " ms";
  return st;
}

// Narrows down step by step: connected, answered, answered with a policy, and a policy that covers
// the game port. The first three missing give FAIL, the last one WARN.
step policyPortStep(const server::info& info, const checkTools& tools) {
  step st;
  st.id = "policyPort";
  st.title = "Cổng chính sách";
  std::string where = info.host + ":" + std::to_string(info.policyPort);
  st.facts["host"] = info.host;
  st.facts["port"] = info.policyPort;
  probe::tcpReply r = tools.tcp(info.host, int(info.policyPort), kPolicyRequest);
  st.facts["ms"] = r.took.count();
  if (!r.connected) {
    st.result = verdict::fail;
    st.message = where + ": không kết nối TCP được (" + printable(r.error) +
                 "); trò chơi không lấy được chính sách socket";
    return st;
  }
  // A view into r.received, so r must stay alive while reply is used.
  std::string_view reply(r.received);
  // Keeps what comes before the first zero byte. Without one, find gives npos and the whole reply
  // is kept. A reply that starts with a zero byte becomes empty and is reported as no answer.
  reply = reply.substr(0, reply.find('\0'));
  if (reply.empty()) {
    st.result = verdict::fail;
    st.message = where + ": kết nối được nhưng không trả lời yêu cầu <policy-file-request/>" +
                 (r.error.empty() ? std::string() : " (" + printable(r.error) + ")");
    return st;
  }
  if (!isSocketPolicy(reply)) {
    st.result = verdict::fail;
    st.message = where + ": trả lời không phải chính sách cross-domain: bắt đầu bằng " +
                 shown(reply.substr(0, 40));
    return st;
  }
  // The policy is fetched from the policy port but has to name the game port, as that is where the
  // game connects next.
  bool allows = policyAllowsPort(reply, int(info.gamePort));
  st.facts["allowsGamePort"] = allows;
  if (!allows) {
    st.result = verdict::warn;
    st.message = where + ": có chính sách cross-domain, nhưng nó không cho cổng game " +
                 std::to_string(info.gamePort) + " trong to-ports";
    return st;
  }
  st.message =
      where + ": chính sách cross-domain cho phép cổng game " + std::to_string(info.gamePort);
  return st;
}

}  // namespace check
