// The launcher's window: a top-level window whose client area is a WebView2 browser, given to the
// page host as its browser.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "com_ptr.h"
#include "page_browser.h"

namespace win {

class webviewWindow final : public page::browser {
 public:
  struct options {
    std::wstring title;
    // The client area: the window takes the outer size a sizable window has around it, without
    // the sizing border and the maximise box, so a few pixels more remain inside.
    int width;
    int height;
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
  outcome<std::string> openChannel(const std::string& name) override;
  std::optional<error> addStartScript(const std::string& script) override;
  bool loadHtml(const std::string& html) override;
  void evaluate(const std::string& script) override;
  void wake() override;
  void warn(const std::string& text) override;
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
  void addBrowserHandlers();
  void fitBrowser();

  HWND hwnd_ = nullptr;
  comPtr<ICoreWebView2Environment> env_;
  comPtr<ICoreWebView2Controller> controller_;
  comPtr<ICoreWebView2> webview_;
  page::browserEvents* events_ = nullptr;
};

}  // namespace win
