// The browser contract on the fake browser, the stand-in every core test of the page relies on.
#include "browser_contract.h"

#include <algorithm>

#include "fake_browser.h"

namespace {

struct fakeHarness {
  fakeBrowser* b = nullptr;
  std::unique_ptr<page::browser> open(const std::vector<pageStep>& steps) {
    auto f = std::make_unique<fakeBrowser>();
    f->script(steps);
    b = f.get();
    return f;
  }
  std::string html() { return "<p>fake</p>"; }
  bool onWindowThread() { return b->onWindowThread(); }
  bool stayed() {
    auto n = b->navigations();
    return !n.empty() && n[0] == "document allowed" &&
           std::all_of(n.begin() + 1, n.end(),
                       [](const std::string& s) { return s.ends_with(" refused"); });
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(FakeBrowser, BrowserContract, fakeHarness);
