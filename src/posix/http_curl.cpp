// The HTTP client of native builds, over libcurl: one easy handle per exchange, so exchanges on
// different threads share nothing.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "http.h"

namespace {

struct bodySink {
  std::string data;
  bool full = false;
};

size_t onBody(char* ptr, size_t size, size_t nmemb, void* userdata) {
  auto* sink = static_cast<bodySink*>(userdata);
  size_t n = size * nmemb;
  size_t room = http::kBodyLimit - sink->data.size();
  size_t take = std::min(n, room);
  sink->data.append(ptr, take);
  if (take < n) {
    // Returning less than given stops the transfer: the rest is never read.
    sink->full = true;
    return take;
  }
  return n;
}

class curlClient : public http::client {
 public:
  explicit curlClient(std::chrono::milliseconds deadline) : deadline_(deadline) {}

  outcome::of<http::response> exchange(const http::request& req) override {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h) return outcome::error::other("curl_easy_init failed");
    CURL* c = h.get();
    bodySink sink;
    char why[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(deadline_.count()));
    // No signals: the resolver's time-out must not touch other threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The game server is spoken to directly; an environment proxy would make tests depend on it.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, why);

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        curl_slist_free_all);
    if (req.method == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.str().data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    } else if (req.method != "GET") {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
    // curl's own form content type is replaced (or removed), and its "Expect: 100-continue"
    // removed: the only header of ours is the request's content type.
    std::string type =
        req.contentType.empty() ? "Content-Type:" : "Content-Type: " + req.contentType;
    headers.reset(curl_slist_append(nullptr, "Expect:"));
    // Appending to a list gives back the same list, which stays owned by `headers`.
    if (headers) curl_slist_append(headers.get(), type.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // An answer whose body broke off or ran late still counts, with the bytes read so far.
    if (status > 0) return outcome::of<http::response>::ok({static_cast<int>(status), sink.data});
    std::string text = why[0] ? why : curl_easy_strerror(rc);
    return outcome::error::other(text);
  }

 private:
  std::chrono::milliseconds deadline_;
};

}  // namespace

std::shared_ptr<http::client> http::makeClient(std::chrono::milliseconds deadline) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::make_shared<curlClient>(deadline);
}
