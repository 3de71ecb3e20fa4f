// GET /web/status: the answer, each member as sent and as the launcher uses it, and what the page
// shows.
#include "page_status_line.h"
#include "shown_text.h"
#include "status_fields.h"
#include "steps.h"

namespace check {

namespace {

bool hasControl(std::string_view s) {
  // Read as unsigned, so the bytes of UTF-8 letters (0x80 and up) do not turn negative and count
  // as control characters.
  for (unsigned char c : s)
    if (c < 0x20) return true;
  return false;
}

// Absent and null both become JSON null, so the facts alone do not tell them apart; the detail
// line carries describe()'s wording. Kinds without a case of their own are recorded as that
// description.
nlohmann::ordered_json sentJson(const sentValue& v) {
  switch (v.k) {
    case sentValue::kind::absent:
    case sentValue::kind::null:
      return nullptr;
    case sentValue::kind::integer:
      return v.integer;
    case sentValue::kind::text:
      return v.text;
    default:
      return describe(v);
  }
}

bool sent(const sentValue& v) {
  return v.k != sentValue::kind::absent && v.k != sentValue::kind::null;
}

std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  // The separator goes in front of a part once `out` has text, so {"a", "b"} with "; " gives "a;
  // b" and an empty list gives "".
  for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// The member lines of a document the launcher read, and the warnings they give.
void describeFields(step& s, const sentStatus& in, const server::info& info,
                    std::vector<std::string>& warnings) {
  // Writes one member twice from the same values: a line for people in `details` and a sent/used
  // pair in `facts`. `used` is moved from, hence taken by value.
  auto field = [&](const char* name, const sentValue& v, nlohmann::ordered_json used,
                   std::string usedText) {
    s.details.push_back(std::string(name) + ": gửi " + describe(v) + " → " + usedText);
    s.facts["fields"][name] = {{"sent", sentJson(v)}, {"used", std::move(used)}};
  };
  field("online", in.online, info.online, std::to_string(info.online));
  field("gamePort", in.gamePort, info.gamePort, std::to_string(info.gamePort));
  field("policyPort", in.policyPort, info.policyPort, std::to_string(info.policyPort));
  field("assetsPath", in.assetsPath, info.assetsPath, shown(info.assetsPath));
  // A non-empty `servers` array takes over the naming: the top-level `name` is then reported as
  // not used, with null in the facts. An empty array, or a value of another kind, leaves `name` in
  // use.
  bool hasServer = in.servers.k == sentValue::kind::array && in.serverCount > 0;
  field("name", in.name,
        hasServer ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(info.name),
        hasServer ? "không dùng (tên lấy từ “servers”)" : shown(info.name));
  std::string servers = "servers: gửi " + describe(in.servers);
  if (in.servers.k == sentValue::kind::array)
    servers = "servers: gửi " + std::to_string(in.serverCount) + " phần tử";
  if (hasServer)
    servers +=
        ", phần tử đầu có name " + describe(in.firstName) + ", state " + describe(in.firstState);
  s.details.push_back(servers + " → tên " + shown(info.name) + ", trạng thái " + shown(info.state));
  s.facts["fields"]["servers"] = {{"count", in.serverCount},
                                  {"firstName", sentJson(in.firstName)},
                                  {"firstState", sentJson(in.firstState)}};
  s.facts["used"] = {{"name", info.name}, {"state", info.state}};

  // A port that was sent but differs from the one in use has been replaced: 70000 sent and 7210
  // used gives a warning, an absent or null port gives none. The fallback in the message is a
  // literal, not read from `info`, so it has to change along with the default applied when the
  // status is decoded.
  for (auto [name, v, used, fallback] :
       {std::tuple{"gamePort", &in.gamePort, info.gamePort, "7210"},
        std::tuple{"policyPort", &in.policyPort, info.policyPort, "8843"}}) {
    if (sent(*v) && v->integer != used)
      warnings.push_back("“" + std::string(name) + "” " + std::to_string(v->integer) +
                         " ngoài 1..65535: launcher dùng " + fallback);
  }
  const std::string& path = in.assetsPath.text;
  // An added final slash is no replacement: "/assets" sent and "/assets/" used passes without a
  // warning. An empty or missing path is not reported either.
  if (!path.empty() && info.assetsPath != path && info.assetsPath != path + "/")
    warnings.push_back("“assetsPath” " + shown(path) +
                       " không dùng được (phải bắt đầu bằng “/”, không có dấu cách, \" ' \\ ? #): "
                       "launcher dùng " +
                       shown(info.assetsPath));
  // Only reported; the negative number stays in `info` as it is.
  if (info.online < 0) warnings.push_back("“online” âm (" + std::to_string(info.online) + ")");
  if (info.state == "maintenance")
    warnings.push_back("máy chủ báo đang bảo trì: trang hiện “Bảo trì”");
  else if (info.state != "online")
    warnings.push_back("trạng thái " + shown(info.state) +
                       " không phải “online” hay “maintenance”: trang hiện nguyên văn, chấm vàng");
}

}  // namespace

// `info` is assigned only once the answer has been decoded; both failure returns leave it as the
// caller passed it. After that point the step can become a warning but no longer a failure.
step statusStep(const server::normalizedServer& n, http::client& http,
                std::optional<server::info>& info) {
  step s;
  s.id = "status";
  s.title = "Trạng thái (GET /web/status)";
  auto start = std::chrono::steady_clock::now();
  outcome::of<http::response> answer = http.exchange(server::statusRequest(n.address));
  long long ms = msSince(start);
  // Decided from the whole outcome, a failed exchange included, because `decided.err` holds the
  // text the player sees. The branch for no answer reads that error without a test, so
  // statusFromAnswer must fail whenever the exchange did.
  outcome::of<server::info> decided = server::statusFromAnswer(n, answer);
  s.facts["ms"] = ms;
  if (!answer) {
    s.result = verdict::fail;
    s.message = "người chơi thấy " + shown(decided.err->text()) + " — không có trả lời sau " +
                std::to_string(ms) + " ms: " + printable(answer.err->text());
    return s;
  }
  const http::response& res = *answer.value;
  s.facts["httpStatus"] = res.status;
  s.facts["bodyBytes"] = res.body.size();
  std::string head = "HTTP " + std::to_string(res.status) + " sau " + std::to_string(ms) + " ms";
  // A second reading of the same body, kept apart from the decision: it supplies what was sent, to
  // be set beside what is used and to explain a refusal.
  sentStatus in = readSentStatus(res.body);

  // The reasons go from the outside in, and the first that fits is given. A 302 or 404 is
  // explained by its status even if its body is unreadable too; the body is blamed only under a
  // 200, and the general sentence remains for a refusal none of the tests explains.
  if (!decided) {
    std::string why;
    if (res.status >= 300 && res.status < 400)
      why = "máy chủ chuyển hướng, launcher không đi theo chuyển hướng";
    else if (res.status != 200)
      why = "launcher chỉ nhận HTTP 200";
    else if (std::string w = whyUnreadable(in, res.body); !w.empty())
      why = w;
    else if (hasControl(in.assetsPath.text))
      why = "“assetsPath” " + shown(in.assetsPath.text) + " chứa ký tự điều khiển";
    else
      why = "launcher không đọc được trả lời";
    s.result = verdict::fail;
    s.message = "người chơi thấy " + shown(decided.err->text()) + " — " + head + ": " + why;
    return s;
  }

  info = *decided.value;
  std::vector<std::string> warnings;
  // Strictly above the limit: 6000 ms passes, 6001 ms warns, although the answer did arrive in
  // time to be used.
  if (ms > kSlow.count())
    warnings.push_back("chậm: launcher bỏ cuộc sau " +
                       std::to_string(http::kDeadline.count() / 1000) + " giây");
  // Reaching the limit exactly counts as well, since a body of that length may have been cut
  // there.
  if (res.body.size() >= http::kBodyLimit)
    warnings.push_back("thân trả lời dài từ " + std::to_string(http::kBodyLimit) +
                       " byte trở lên: launcher chỉ đọc chừng ấy byte đầu");
  describeFields(s, in, *info, warnings);
  // Built from the decoded values rather than from the body, so replaced ports or paths and the
  // chosen server name are already settled.
  std::string line = pageStatusLine(*info);
  s.facts["pageShows"] = line;
  s.message = head + "; trang hiện " + shown(line);
  if (!warnings.empty()) {
    s.result = verdict::warn;
    s.message += "; " + joined(warnings, "; ");
  }
  return s;
}

}  // namespace check
