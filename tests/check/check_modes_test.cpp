// The check against the development game server in each of its modes: each wrong mode fails (or
// warns) at its own step for its own reason, and wherever the launcher refuses, the check shows
// the very sentence the launcher's own status query and login give.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "check_server.h"
#include "report_render.h"
#include "server_exchange.h"
#include "test_env.h"

using check::verdict;

namespace {

// One demand on the finished report. The test looks the step up by name and searches its message
// for the text, so an empty text asks for the verdict alone. A step may be listed more than once
// to demand several pieces of one message, as StatusCode500 does for the launcher's sentence and
// for the explanation beside it.
struct expectation {
  const char* step;
  verdict result;
  const char* says;  // part of the step's message
};

// The table fills these fields by position, so their order matters and a new field belongs at the
// end with a default. A case that leaves out the last two expects kExitFailed under the normal
// deadline.
struct modeCase {
  const char* name;
  // Changes the default options before the server starts; empty when the case differs only in what
  // the player types. The directory is the test's own, for cases that serve other files.
  std::function<void(devServerOptions&, const tempDir&)> setup;
  // No value means the check is run without an account, and the steps that need a login are
  // skipped. An account with an empty password is a different case: there the login step fails.
  std::optional<std::string> account = "đức";
  std::string password = "mật khẩu";
  std::vector<expectation> expect;
  // Judges the whole report, not just the listed steps. LoginWithoutUsername lists only warnings
  // and still expects a failed exit, because its setup does not turn gameSockets on as the
  // playable cases do.
  int exitCode = check::kExitFailed;
  // Makes the late answers cheap to test: a delay of 2000 ms is past a deadline of 1000 ms, but
  // would be in time under the normal 12 s.
  bool shortDeadline = false;  // the launcher's client gives up after 1 s instead of 12 s
};

void body(misbehaviour& m, const char* text) {
  m.body = text;
}

// Each entry lists only the steps its fault is meant to touch, plus some that must stay
// unaffected, such as gamePort after a wrong password. The name becomes part of the test's name,
// so it must be unique and made of letters and digits.
const modeCase kCases[] = {
    {"Good",
     [](devServerOptions& o, const tempDir&) { o.gameSockets = true; },
     "đức",
     "mật khẩu",
     {{"address", verdict::ok, "launcher dùng 127.0.0.1:"},
      {"status", verdict::ok, "trang hiện “Quellmar (dev) · Tốt · 0 người đang chơi”"},
      {"login", verdict::ok, "tài khoản “Đức”"},
      {"commandLine", verdict::ok, "31 tham số"},
      {"gameFiles", verdict::ok, "bắt đầu bằng FWS"},
      {"gamePort", verdict::ok, "kết nối TCP được"},
      {"policyPort", verdict::ok, "cho phép cổng game"},
      {"page.home", verdict::ok, "HTTP 200"},
      {"page.account", verdict::ok, "HTTP 200"},
      {"page.password", verdict::ok, "HTTP 200"}},
     check::kExitPlayable},
    {"NoAccount",
     [](devServerOptions& o, const tempDir&) { o.gameSockets = true; },
     std::nullopt,
     "",
     {{"login", verdict::skip, "chưa cho tài khoản"},
      {"commandLine", verdict::skip, "chưa cho tài khoản"},
      {"gameFiles", verdict::skip, "chưa cho tài khoản"},
      {"gamePort", verdict::ok, ""},
      {"page.home", verdict::ok, ""}},
     check::kExitIncomplete},
    {"WrongPassword",
     [](devServerOptions& o, const tempDir&) { o.gameSockets = true; },
     "đức",
     "mật khẩu sai",
     {{"login", verdict::fail, "“Sai tài khoản hoặc mật khẩu.” — HTTP 401"},
      {"gameFiles", verdict::skip, "cần đăng nhập"},
      {"gamePort", verdict::ok, ""}}},
    {"EmptyPassword", {}, "đức", "", {{"login", verdict::fail, "“Hãy nhập mật khẩu.”"}}},
    {"AccountOfSpaces", {}, "  ", "x", {{"login", verdict::fail, "“Hãy nhập tài khoản.”"}}},
    {"ClosedGamePort",
     [](devServerOptions& o, const tempDir&) {
       // Each port gets its own closed one, so both steps have to fail for themselves. The game
       // files come over HTTP and must still be found.
       o.gamePort = closedPort();
       o.policyPort = closedPort();
     },
     "đức",
     "mật khẩu",
     {{"gameFiles", verdict::ok, ""},
      {"gamePort", verdict::fail, "không kết nối TCP được"},
      {"policyPort", verdict::fail, "không kết nối TCP được"}}},
    {"MissingClientSwf",
     [](devServerOptions& o, const tempDir& d) {
       // The sockets are on, so the missing file is the fault under test. Nothing is written into
       // the temporary directory, and the request for the client file ends in HTTP 404.
       o.gameSockets = true;
       o.files = d.str();
     },
     "đức",
     "mật khẩu",
     {{"gameFiles", verdict::fail, "HTTP 404"}}},
    {"ClientSwfNotSwf",
     [](devServerOptions& o, const tempDir& d) {
       o.gameSockets = true;
       o.files = d.str();
       // The file is there under the expected path, so the request succeeds and the step can fail
       // only on the content, whose first bytes are quoted in the message.
       std::filesystem::create_directories(d.path() / "Game");
       writeAll(d.path() / "Game" / "Client.swf", "<html>not here</html>");
     },
     "đức",
     "mật khẩu",
     {{"gameFiles", verdict::fail, "không phải tệp SWF: bắt đầu bằng “<html>"}}},
    {"Maintenance",
     [](devServerOptions& o, const tempDir&) { o.state = "maintenance"; },
     "đức",
     "mật khẩu",
     {{"status", verdict::warn, "trang hiện “Quellmar (dev) · Bảo trì · 0 người đang chơi”"},
      {"login", verdict::fail,
       "“Máy chủ đang bảo trì (không ở chế độ game). Vui lòng thử lại sau.”"}}},
    {"StatusCode500",
     [](devServerOptions& o, const tempDir&) { o.status.status = 500; },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "không phải máy chủ Quellmar (HTTP 500).” — HTTP 500"},
      {"status", verdict::fail, "launcher chỉ nhận HTTP 200"},
      {"login", verdict::skip, "cần /web/status"},
      {"gamePort", verdict::skip, "cần /web/status"}}},
    {"StatusRedirect",
     [](devServerOptions& o, const tempDir&) {
       // The target is never meant to be reached: the step has to fail on the redirect itself, so
       // it does not matter whether anything listens there.
       o.status.redirect = "http://127.0.0.1:9/web/status";
     },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "không đi theo chuyển hướng"}}},
    {"StatusReset",
     [](devServerOptions& o, const tempDir&) { o.status.reset = true; },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "“Không kết nối được máy chủ 127.0.0.1:"}}},
    {"StatusHtml",
     [](devServerOptions& o, const tempDir&) { body(o.status, "<!doctype html><p>hi</p>"); },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "không phải JSON"}, {"status", verdict::fail, "trang HTML"}}},
    {"StatusEmptyBody",
     [](devServerOptions& o, const tempDir&) { body(o.status, ""); },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "thân trả lời rỗng"}}},
    {"StatusOnlineAsText",
     [](devServerOptions& o, const tempDir&) { body(o.status, R"({"Online":"5"})"); },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "“Online” là chuỗi “5”, cần số nguyên"}}},
    {"StatusEarlierDuplicateWrong",
     [](devServerOptions& o, const tempDir&) {
       // The later value is a good port, so a reader that keeps only the last of two equal keys
       // would see nothing wrong. The check has to report the earlier one, “x”.
       body(o.status, R"({"gamePort":"x","gamePort":7210})");
     },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "“gamePort” là chuỗi “x”"}}},
    {"StatusPortWithFraction",
     [](devServerOptions& o, const tempDir&) { body(o.status, R"({"policyPort":843.0})"); },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "“policyPort” là số có phần thập phân hoặc số mũ (843.0)"}}},
    {"StatusServerNameNotText",
     [](devServerOptions& o, const tempDir&) {
       // The first name is valid, which shows that the search goes on past it. The message counts
       // from 1, so the element at index 1 is called number 2.
       body(o.status, R"({"servers":[{"name":"a"},{"name":1}]})");
     },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "“name” của phần tử thứ 2 trong “servers” là số 1, cần chuỗi"}}},
    {"StatusServersNotArray",
     [](devServerOptions& o, const tempDir&) { body(o.status, R"({"servers":{}})"); },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "“servers” là đối tượng, cần mảng"}}},
    {"StatusTrailingText",
     [](devServerOptions& o, const tempDir&) { body(o.status, R"({} x)"); },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "không phải JSON"}}},
    {"StatusAssetsPathControl",
     [](devServerOptions& o, const tempDir&) { o.assetsPath = "/cdn\x01/"; },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "trả về đường dẫn tài nguyên không hợp lệ.” — HTTP 200"},
      {"status", verdict::fail, "chứa ký tự điều khiển"}}},
    {"StatusOversized",
     [](devServerOptions& o, const tempDir&) {
       o.gameSockets = true;
       // 100000 bytes is well over the 65536 named in the warning. The answer must still be
       // usable: the step only warns and the exit code stays playable.
       o.status.padTo = 100000;
     },
     "đức",
     "mật khẩu",
     {{"status", verdict::warn, "dài từ 65536 byte trở lên"}},
     check::kExitPlayable},
    {"StatusGamePortOutOfRange",
     [](devServerOptions& o, const tempDir&) { o.gamePort = 0; },
     "đức",
     "mật khẩu",
     {{"status", verdict::warn, "“gamePort” 0 ngoài 1..65535: launcher dùng 7210"}}},
    {"StatusAssetsPathUnsafe",
     [](devServerOptions& o, const tempDir&) { o.assetsPath = "cdn/"; },
     "đức",
     "mật khẩu",
     {{"status", verdict::warn, "“assetsPath” “cdn/” không dùng được"},
      {"status", verdict::warn, "launcher dùng “/cdn_rus/”"},
      {"gameFiles", verdict::fail, "HTTP 404"}}},
    {"StatusAssetsPathWithoutFinalSlash",
     [](devServerOptions& o, const tempDir&) {
       // A missing final slash is accepted without a warning and the client file is still found.
       // The case before lacks the leading slash instead: “cdn/” is replaced by “/cdn_rus/”, and
       // the file is then not found there.
       o.gameSockets = true;
       o.assetsPath = "/cdn";
     },
     "đức",
     "mật khẩu",
     {{"status", verdict::ok, ""}, {"gameFiles", verdict::ok, "bắt đầu bằng FWS"}},
     check::kExitPlayable},
    {"StatusUnknownState",
     [](devServerOptions& o, const tempDir&) {
       // The state is compared with case: “Online” is not “online”. An unknown state only warns,
       // and unlike maintenance it does not stop the login.
       o.gameSockets = true;
       o.state = "Online";
     },
     "đức",
     "mật khẩu",
     {{"status", verdict::warn, "trạng thái “Online” không phải “online” hay “maintenance”"}},
     check::kExitPlayable},
    {"StatusLate",
     [](devServerOptions& o, const tempDir&) { o.status.delayMs = 2000; },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "“Không kết nối được máy chủ"}},
     check::kExitFailed,
     true},
    {"StatusTrickledPastDeadline",
     [](devServerOptions& o, const tempDir&) { o.status.trickleMs = 40; },
     "đức",
     "mật khẩu",
     {{"status", verdict::fail, "(HTTP 200).”"}},
     check::kExitFailed,
     true},
    {"LoginCode500",
     [](devServerOptions& o, const tempDir&) { o.login.status = 500; },
     "đức",
     "mật khẩu",
     {{"login", verdict::fail, "“Máy chủ trả lỗi HTTP 500 khi đăng nhập.” — HTTP 500"}}},
    {"LoginOkWithoutToken",
     [](devServerOptions& o, const tempDir&) { body(o.login, R"({"ok":true,"token":""})"); },
     "đức",
     "mật khẩu",
     {{"login", verdict::fail, "“Máy chủ trả lỗi HTTP 200 khi đăng nhập.”"}}},
    {"LoginRefusedWithText",
     [](devServerOptions& o, const tempDir&) {
       // The answer comes with HTTP 200, so the refusal rests on “ok” alone, and the player sees
       // the server's own text instead of the general sentence with the code.
       body(o.login, R"({"ok":false,"error":"Tài khoản bị khoá."})");
     },
     "đức",
     "mật khẩu",
     {{"login", verdict::fail, "“Tài khoản bị khoá.” — HTTP 200"}}},
    {"LoginDotToken",
     [](devServerOptions& o, const tempDir&) { body(o.login, R"({"ok":true,"token":"%2e."})"); },
     "đức",
     "mật khẩu",
     {{"login", verdict::fail, "hoặc “token” là “.” hay “..”"}}},
    {"LoginWithoutUsername",
     [](devServerOptions& o, const tempDir&) {
       // With no name from the server, the account shown is the typed one in lower case, “ĐỨC” as
       // “đức”, which has to work beyond ASCII. In the Good case the server's spelling “Đức” is
       // shown instead.
       body(o.login, R"({"ok":true,"token":"0123456789abcdef"})");
     },
     "ĐỨC",
     "mật khẩu",
     {{"login", verdict::warn, "tài khoản “đức”"},
      {"login", verdict::warn, "máy chủ không gửi “username”"}}},
    {"LoginRedirect",
     [](devServerOptions& o, const tempDir&) { o.login.redirect = "http://127.0.0.1:9/"; },
     "đức",
     "mật khẩu",
     {{"login", verdict::fail, "“Máy chủ trả lỗi HTTP 302 khi đăng nhập.”"},
      {"login", verdict::fail, "không đi theo chuyển hướng"}}},
    {"LoginReset",
     [](devServerOptions& o, const tempDir&) { o.login.reset = true; },
     "đức",
     "mật khẩu",
     {{"login", verdict::fail, "“Không kết nối được máy chủ 127.0.0.1:"}}},
    {"LoginLate",
     [](devServerOptions& o, const tempDir&) { o.login.delayMs = 2000; },
     "đức",
     "mật khẩu",
     {{"login", verdict::fail, "“Không kết nối được máy chủ"}},
     check::kExitFailed,
     true},
};

class CheckModes : public testing::TestWithParam<modeCase> {};

// Works in two passes against one running server: first the check's report is held against the
// table, then the launcher's own calls are made and their outcome is held against the same report.
// A change to the launcher's wording that the check does not follow therefore fails here, even
// where the table quotes only part of a sentence.
TEST_P(CheckModes, EachStepSaysWhatTheLauncherDoes) {
  const modeCase& c = GetParam();
  // Declared before the server so that it is destroyed after it: the server may be serving files
  // from this directory.
  tempDir files;
  devServerOptions o = serverOptions();
  // An empty std::function throws when called, hence the test first. The options must be complete
  // before the server is built from them.
  if (c.setup) c.setup(o, files);
  runningServer s(o);
  auto http = http::makeClient(c.shortDeadline ? std::chrono::milliseconds(1000) : http::kDeadline);

  check::report r = checkAgainst(s.address(), c.account, c.password, *http);
  std::string text = check::renderText(r);
  // Adds the full report to every failure message below, which otherwise would show only one step.
  SCOPED_TRACE(text);
  for (const expectation& e : c.expect) {
    const check::step* st = r.find(e.step);
    // Must be an ASSERT: the next lines dereference the pointer, and a misspelt step name would
    // crash the test instead of failing it.
    ASSERT_NE(st, nullptr) << e.step;
    EXPECT_EQ(st->result, e.result) << e.step;
    EXPECT_NE(st->message.find(e.says), std::string::npos) << e.step << ": " << e.says;
  }
  EXPECT_EQ(r.exitCode(), c.exitCode);

  // The launcher's own verdicts on the same server: the same sentence, or none.
  outcome::of<server::info> status = server::fetchStatus(http.get(), s.address());
  const check::step* statusStep = r.find("status");
  if (!status) {
    EXPECT_EQ(statusStep->result, verdict::fail);
    // The quotation marks are part of the search, so the sentence has to appear whole and not as a
    // piece of a longer one.
    EXPECT_NE(statusStep->message.find("“" + status.err->text() + "”"), std::string::npos);
  } else {
    // A warning is allowed here, since the launcher goes on with its own fallback values, such as
    // port 7210 for a port of 0.
    EXPECT_NE(statusStep->result, verdict::fail);
    // Leaves out the inputs for which the table expects a request to type something in: no
    // account, an empty password, or an account of spaces only, for which find_first_not_of gives
    // npos.
    if (c.account && !c.password.empty() &&
        c.account->find_first_not_of(' ') != std::string::npos) {
      // The login needs the status just fetched, so it can be compared only in this branch.
      outcome::of<server::loginGrant> login =
          server::apiLogin(http.get(), *c.account, c.password, *status.value);
      const check::step* loginStep = r.find("login");
      if (!login)
        EXPECT_NE(loginStep->message.find("“" + login.err->text() + "”"), std::string::npos);
      else
        EXPECT_NE(loginStep->result, verdict::fail);
    }
  }
}

// GoogleTest would number the cases by default; the generator gives them their table names, so
// that one can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(DevServer, CheckModes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<modeCase>& i) { return i.param.name; });

TEST(CheckAddress, NothingListeningThereStopsAtTheStatusQuery) {
  auto http = http::makeClient();
  check::report r =
      checkAgainst("127.0.0.1:" + std::to_string(closedPort()), "đức", "mật khẩu", *http);
  EXPECT_EQ(r.find("status")->result, verdict::fail);
  EXPECT_NE(r.find("status")->message.find("không có trả lời"), std::string::npos);
  // With no status answer nothing later can be judged, so these steps must read as skipped and not
  // as further failures.
  for (const char* id : {"login", "gameFiles", "gamePort", "policyPort", "page.home"})
    EXPECT_EQ(r.find(id)->result, verdict::skip) << id;
  EXPECT_EQ(r.exitCode(), check::kExitFailed);
}

TEST(CheckAddress, RefusedAddressIsTheLaunchersSentenceAndNoRequest) {
  auto http = http::makeClient();
  check::report r = checkAgainst("a_b:80", std::nullopt, "", *http);
  EXPECT_EQ(r.find("address")->result, verdict::fail);
  // The sentence names the host without the port, and is compared whole.
  EXPECT_EQ(r.find("address")->message, "người chơi thấy “Địa chỉ máy chủ không hợp lệ: a_b”");
  EXPECT_EQ(r.find("status")->result, verdict::skip);
}

TEST(CheckAddress, TypedFormIsNormalisedAsTheLauncherDoes) {
  devServerOptions o = serverOptions();
  o.gameSockets = true;
  runningServer s(o);
  auto http = http::makeClient();
  // Spaces, an upper-case scheme, a path, a query and a fragment all have to go, leaving host and
  // port. The message quotes the typed form unchanged, down to its outer spaces.
  check::report r = checkAgainst("  HTTP://127.0.0.1:" + std::to_string(s.port) + "/tin-tuc?x#y ",
                                 "đức", "mật khẩu", *http);
  EXPECT_EQ(r.find("address")->message,
            "launcher dùng " + s.address() + " (từ “  HTTP://" + s.address() + "/tin-tuc?x#y ”)");
  EXPECT_EQ(r.exitCode(), check::kExitPlayable);
}

}  // namespace
