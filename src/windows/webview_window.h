// The launcher's window: a top-level window whose client area is a WebView2 browser, given to the
// page host as its browser.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com_ptr.h"
#include "geometry.h"
#include "page_browser.h"

namespace win {

class webviewWindow final : public page::browser {
 public:
  struct options {
    std::wstring title;
    // The client area in 96-DPI units, scaled to the DPI of the monitor the window is on, at its
    // start and whenever it moves to another: the window takes the outer size a sizable window
    // has around it, without the sizing border and the maximise box, so a few pixels more remain
    // inside.
    geometry::pixelSize clientUnits;
    int iconId;  // icon group resource of the executable
    std::wstring userDataFolder;
    // Runs once the runtime has taken the call for the environment, before the window is made.
    std::function<void()> beforeWindow;
    // Runs once, when nothing is left to handle while the browser is still being prepared.
    std::function<void()> whileWaiting;
  };

  // Asks the runtime for the browser's environment, makes the window while the runtime prepares
  // it, and pumps messages until the browser is ready or has failed. None on failure; the window
  // is gone again then, and none was made when the runtime refused the call at once.
  static std::unique_ptr<webviewWindow> create(const options& o);
  ~webviewWindow() override;

  HWND hwnd() const { return hwnd_; }

  void attach(page::browserEvents* events) override { events_ = events; }
  outcome::of<std::string> openChannel(const std::string& name) override;
  outcome::of<void> addStartScript(const std::string& script) override;
  bool loadHtml(const std::string& html) override;
  void evaluate(const std::string& script) override;
  void wake() override;
  void warn(const std::string& text) override;
  void fail(const std::string& text) override;
  void run() override;
  void quit() override;
  void close() override;

 private:
  webviewWindow() = default;
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp);
  struct creation;
  // Starts creating the environment, before the window exists; none when the call failed.
  static std::shared_ptr<creation> startEnvironment(const std::wstring& userDataFolder);
  // Pumps until the controller is there, then sets the browser up in the window.
  bool finishBrowser(creation& state, const std::function<void()>& whileWaiting);
  // Takes the controller a creation delivered and sets its browser up in the window.
  bool setUpBrowser(creation& state);
  void applySettings();
  void addBrowserHandlers();
  void fitBrowser();
  // The outer size for the client area at `dpi`.
  SIZE outerSize(int dpi) const;
  // What the runtime reports of its processes.
  void processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // Makes the browser anew in the same window (from a new environment when the old one's browser
  // process is gone), with the start scripts in place again, then reports the page as ended so
  // that the host shows it again; reports the browser lost when that cannot be done.
  void remakeBrowser(bool newEnvironment);
  void browserRemade();

  HWND hwnd_ = nullptr;
  geometry::pixelSize clientUnits_;
  std::wstring userDataFolder_;
  comPtr<ICoreWebView2Environment> env_;
  comPtr<ICoreWebView2Controller> controller_;
  comPtr<ICoreWebView2> webview_;
  page::browserEvents* events_ = nullptr;
  std::vector<std::wstring> startScripts_;  // added again to a browser made anew
  unsigned generation_ = 0;                 // browsers made in this window; older ones' events go
  std::shared_ptr<creation> remaking_;      // while the browser is made anew
  int unresponsive_ = 0;                    // reports of a hung page since it last answered
  bool failed_ = false;
};

}  // namespace win
