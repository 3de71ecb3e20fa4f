// The launcher's HTTP client, over WinHTTP in asynchronous mode. Synchronous WinHTTP ignores
// receive time-outs under Wine and cannot be cancelled from another thread, so a stalled server
// would hold a request for good; here every step is waited on with the time left and the request
// handle is closed at the deadline, which cancels whatever is pending.
#include "http.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "secret.h"
#include "strconv.h"
#include "unique_handle.h"

namespace {

using clock_ = std::chrono::steady_clock;

// Shared with WinHTTP's callback thread, and freed by whichever lets go of it last: the exchange,
// or the handle-closing notice, which is the last call WinHTTP makes with it. Under Wine that
// notice waits for a pending receive to end, so the exchange must not wait for it.
struct exchangeState {
  std::atomic<int> refs{2};
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool failed = false;
  DWORD error = 0;
  DWORD value = 0;  // bytes available, or bytes read
  secret::text
      body;         // the request body, kept while WinHTTP may send it; a login's has the password
  std::string buf;  // where WinHttpReadData writes
};

void release(exchangeState* st) {
  if (st->refs.fetch_sub(1) == 1) delete st;
}

void CALLBACK onStatus(HINTERNET, DWORD_PTR ctx, DWORD status, LPVOID info, DWORD len) {
  auto* st = reinterpret_cast<exchangeState*>(ctx);
  if (!st) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) return release(st);
  std::lock_guard lock(st->mu);
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      st->done = true;
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      st->value = info ? *static_cast<DWORD*>(info) : 0;
      st->done = true;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      st->value = len;
      st->done = true;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      st->failed = true;
      st->error = info ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : 0;
      st->done = true;
      break;
    default:
      return;
  }
  st->cv.notify_all();
}

class winhttpClient : public http::client {
 public:
  explicit winhttpClient(std::chrono::milliseconds deadline) : deadline_(deadline) {}

  outcome::of<http::response> exchange(const http::request& req) override {
    std::call_once(opened_, [this] { open(); });
    return send(req);
  }

 private:
  // At the first request, not when the client is made: loading WinHTTP is no part of the start.
  void open() {
    // No agent name: the launcher sends no User-Agent of its own. The automatic proxy setting
    // (Windows 8.1 and later) follows the system's proxy configuration.
    session_.reset(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session_)
      session_.reset(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session_) return;
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(session_.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    int ms = static_cast<int>(deadline_.count());
    WinHttpSetTimeouts(session_.get(), ms, ms, ms, ms);
  }

  outcome::of<http::response> send(const http::request& req) {
    auto fail = [](const std::string& what, DWORD code) {
      return outcome::error::other("WinHTTP " + what + " failed: " + std::to_string(code));
    };
    if (!session_) return fail("WinHttpOpen", 0);
    const clock_::time_point end = clock_::now() + deadline_;

    std::wstring url = win::widen(req.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = DWORD(-1);
    parts.dwUrlPathLength = DWORD(-1);
    parts.dwExtraInfoLength = DWORD(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTP)
      return fail("WinHttpCrackUrl", GetLastError());
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    httpHandle connect(WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
    if (!connect) return fail("WinHttpConnect", GetLastError());
    httpHandle request(WinHttpOpenRequest(connect.get(), win::widen(req.method).c_str(),
                                          path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (!request) return fail("WinHttpOpenRequest", GetLastError());

    auto* st = new exchangeState;
    st->body = req.body.copy();
    DWORD noCookies = WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);
    DWORD_PTR ctx = reinterpret_cast<DWORD_PTR>(st);
    WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &ctx, sizeof ctx);
    WinHttpSetStatusCallback(request.get(), onStatus,
                             WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                             0);

    outcome::of<http::response> out = run(req, request.get(), st, end);

    // Closing cancels pending work; WinHTTP's last notice about the handle may come later.
    request.reset();
    connect.reset();
    release(st);
    return out;
  }

  enum class step { completed, failed, late };

  // Starts one asynchronous call and waits for its completion until the deadline.
  template <typename F>
  static step await(exchangeState* st, clock_::time_point end, F start) {
    {
      std::lock_guard lock(st->mu);
      st->done = false;
      st->failed = false;
    }
    if (!start()) return step::failed;
    std::unique_lock lock(st->mu);
    if (!st->cv.wait_until(lock, end, [st] { return st->done; })) return step::late;
    return st->failed ? step::failed : step::completed;
  }

  outcome::of<http::response> run(const http::request& req, HINTERNET request, exchangeState* st,
                                  clock_::time_point end) {
    std::wstring header;
    if (!req.contentType.empty()) header = L"Content-Type: " + win::widen(req.contentType);
    DWORD size = static_cast<DWORD>(st->body.size());
    step s = await(st, end, [&] {
      return WinHttpSendRequest(
          request, header.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : header.c_str(),
          header.empty() ? 0 : DWORD(-1L),
          size ? const_cast<char*>(st->body.str().data()) : WINHTTP_NO_REQUEST_DATA, size, size,
          reinterpret_cast<DWORD_PTR>(st));
    });
    if (s == step::completed)
      s = await(st, end, [&] { return WinHttpReceiveResponse(request, nullptr); });
    if (s != step::completed) {
      DWORD code;
      {
        std::lock_guard lock(st->mu);
        code = st->error ? st->error : GetLastError();
      }
      return outcome::error::other(s == step::late
                                       ? std::string("no answer before the deadline")
                                       : "WinHTTP exchange failed: " + std::to_string(code));
    }

    http::response res;
    DWORD status = 0, len = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &len, WINHTTP_NO_HEADER_INDEX);
    res.status = static_cast<int>(status);

    // A failure or the deadline while reading ends the body with what has arrived.
    while (res.body.size() < http::kBodyLimit) {
      if (await(st, end, [&] { return WinHttpQueryDataAvailable(request, nullptr); }) !=
          step::completed)
        break;
      DWORD avail;
      {
        std::lock_guard lock(st->mu);
        avail = st->value;
      }
      if (avail == 0) break;
      DWORD want = static_cast<DWORD>(std::min<size_t>(avail, http::kBodyLimit - res.body.size()));
      st->buf.assign(want, '\0');
      if (await(st, end, [&] { return WinHttpReadData(request, st->buf.data(), want, nullptr); }) !=
          step::completed)
        break;
      DWORD got;
      {
        std::lock_guard lock(st->mu);
        got = std::min(st->value, want);
      }
      if (got == 0) break;
      res.body.append(st->buf.data(), got);
    }
    return outcome::of<http::response>::ok(std::move(res));
  }

  std::chrono::milliseconds deadline_;
  std::once_flag opened_;
  httpHandle session_;
};

}  // namespace

std::shared_ptr<http::client> http::makeClient(std::chrono::milliseconds deadline) {
  return std::make_shared<winhttpClient>(deadline);
}
